#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "diagnostics.h"
#include "replace_file.h"
#include "system.h"

namespace {

// The temporary file lies in the target's directory, so that the final move
// stays within one volume and is a rename.
std::string temporary_name(const std::string& target, int attempt) {
  return target + "." + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(attempt) +
         ".tmp";
}

bool fail(ReplacementFile* file, std::string* why, const std::string& reason) {
  *why = reason;
  DeleteFileA(file->temporary_path.c_str());
  file->stream = nullptr;
  return false;
}

}  // namespace

bool begin_replacement(const char* target, ReplacementFile* file, std::string* why) {
  file->target_path = target;
  file->stream = nullptr;
  for (int attempt = 0; attempt < 100; ++attempt) {
    file->temporary_path = temporary_name(file->target_path, attempt);
    HANDLE handle = CreateFileA(file->temporary_path.c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                                nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      DWORD code = GetLastError();
      if (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS) continue;
      *why = system_error_text(code);
      return false;
    }
    // Text mode: every line feed is written as CR LF.
    int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_TEXT);
    if (fd < 0) {
      CloseHandle(handle);
      return fail(file, why, "cannot give the temporary file to the C library");
    }
    file->stream = _fdopen(fd, "wt");
    if (file->stream == nullptr) {
      _close(fd);
      return fail(file, why, "cannot give the temporary file to the C library");
    }
    // The class writer hands over large pieces: no second buffer.
    std::setvbuf(file->stream, nullptr, _IONBF, 0);
    return true;
  }
  *why = "no free temporary file name beside it";
  return false;
}

bool commit_replacement(ReplacementFile* file, std::string* why) {
  // No clear here: should a write have failed without saying so, ferror()
  // tells it now, and its reason must still be there.
  bool flushed = std::fflush(file->stream) == 0 && !std::ferror(file->stream);
  WriteFailure failure = flushed ? WriteFailure{} : last_write_failure();
  if (flushed) clear_write_failure();
  bool closed = std::fclose(file->stream) == 0;
  if (!closed && flushed) failure = last_write_failure();
  if (!flushed || !closed) return fail(file, why, failure.reason);
  if (!MoveFileExA(file->temporary_path.c_str(), file->target_path.c_str(),
                   MOVEFILE_REPLACE_EXISTING)) {
    return fail(file, why, system_error_text(GetLastError()));
  }
  file->stream = nullptr;
  return true;
}

void abandon_replacement(ReplacementFile* file) {
  std::fclose(file->stream);
  DeleteFileA(file->temporary_path.c_str());
  file->stream = nullptr;
}
