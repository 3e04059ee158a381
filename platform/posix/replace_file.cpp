#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "diagnostics.h"
#include "replace_file.h"

namespace {

// The temporary file lies in the target's directory, so that the final
// rename stays within one file system.
std::string temporary_name(const std::string& target, int attempt) {
  return target + "." + std::to_string(getpid()) + "-" + std::to_string(attempt) + ".tmp";
}

// The temporary file of the replacement in progress, for the handler of an
// interrupt: a build stopped with Ctrl-C or killed must not leave it behind.
// A handler may only read plain memory and make async-signal-safe calls.
char pending_path[4096];
volatile std::sig_atomic_t pending = 0;

const int interrupts[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void remove_pending_and_stop(int signal_number) {
  if (pending) unlink(pending_path);
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigaction(signal_number, &default_action, nullptr);
  raise(signal_number);
}

// Installs the handler, once, for the interrupts that the process does not
// ignore: one started with an interrupt ignored keeps ignoring it.
void watch_interrupts() {
  static bool watching = false;
  if (watching) return;
  watching = true;
  for (int signal_number : interrupts) {
    struct sigaction current {};
    if (sigaction(signal_number, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = remove_pending_and_stop;
    sigemptyset(&action.sa_mask);
    sigaction(signal_number, &action, nullptr);
  }
}

void set_pending(const std::string& path) {
  pending = 0;
  if (path.size() >= sizeof pending_path) return;
  std::memcpy(pending_path, path.c_str(), path.size() + 1);
  pending = 1;
}

bool fail(ReplacementFile* file, std::string* why, int reason) {
  *why = errno_text(reason);
  std::remove(file->temporary_path.c_str());
  pending = 0;
  file->stream = nullptr;
  return false;
}

}  // namespace

bool begin_replacement(const char* target, ReplacementFile* file, std::string* why) {
  file->target_path = target;
  file->stream = nullptr;
  watch_interrupts();
  for (int attempt = 0; attempt < 100; ++attempt) {
    file->temporary_path = temporary_name(file->target_path, attempt);
    // Pending before it exists, so that no moment leaves it unwatched; the
    // name holds our process id, so it can only be ours.
    set_pending(file->temporary_path);
    // Mode 0666 less the umask, as fopen gives a new file.
    int fd = open(file->temporary_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      int reason = errno;
      pending = 0;
      if (reason == EEXIST) continue;
      *why = errno_text(reason);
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
  pending = 0;
  file->stream = nullptr;
  return true;
}

void abandon_replacement(ReplacementFile* file) {
  std::fclose(file->stream);
  std::remove(file->temporary_path.c_str());
  pending = 0;
  file->stream = nullptr;
}
