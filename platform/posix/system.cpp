#include <sys/stat.h>

#include <cerrno>
#include <csignal>

#include "diagnostics.h"
#include "system.h"

void prepare_process() {
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
}

bool is_same_folder(const std::string& a, const std::string& b) {
  struct stat first {}, second {};
  return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

// The stream's reasons are errno values on POSIX.
std::string system_error_text(unsigned long code) { return errno_text(static_cast<int>(code)); }

void clear_write_failure() { errno = 0; }

WriteFailure last_write_failure() {
  int reason = errno;
  return WriteFailure{reason == EPIPE, errno_text(reason != 0 ? reason : EIO)};
}
