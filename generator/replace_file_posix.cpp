#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "diagnostics.h"
#include "replace_file.h"

namespace {

// The temporary file lies in the target's directory, so that the final
// rename stays within one file system.
std::string temporary_name(const std::string& target, int attempt) {
  return target + "." + std::to_string(getpid()) + "-" + std::to_string(attempt) + ".tmp";
}

bool fail(ReplacementFile* file, std::string* why, int reason) {
  *why = errno_text(reason);
  std::remove(file->temporary_path.c_str());
  file->stream = nullptr;
  return false;
}

}  // namespace

bool begin_replacement(const char* target, ReplacementFile* file, std::string* why) {
  file->target_path = target;
  file->stream = nullptr;
  for (int attempt = 0; attempt < 100; ++attempt) {
    file->temporary_path = temporary_name(file->target_path, attempt);
    // Mode 0666 less the umask, as fopen gives a new file.
    int fd = open(file->temporary_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      *why = errno_text(errno);
      return false;
    }
    file->stream = fdopen(fd, "w");
    if (file->stream == nullptr) {
      int reason = errno;
      close(fd);
      return fail(file, why, reason);
    }
    // The class writer hands over large pieces: no second buffer.
    std::setvbuf(file->stream, nullptr, _IONBF, 0);
    return true;
  }
  *why = "no free temporary file name beside it";
  return false;
}

bool commit_replacement(ReplacementFile* file, std::string* why) {
  errno = 0;
  bool flushed = std::fflush(file->stream) == 0 && !std::ferror(file->stream);
  int reason = errno;
  bool closed = std::fclose(file->stream) == 0;
  if (!closed && flushed) reason = errno;
  if (!flushed || !closed) return fail(file, why, reason != 0 ? reason : EIO);
  if (std::rename(file->temporary_path.c_str(), file->target_path.c_str()) != 0) {
    return fail(file, why, errno);
  }
  file->stream = nullptr;
  return true;
}

void abandon_replacement(ReplacementFile* file) {
  std::fclose(file->stream);
  std::remove(file->temporary_path.c_str());
  file->stream = nullptr;
}
