#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>

#include <cerrno>

#include "diagnostics.h"
#include "system.h"

// By sigaction, which the replacement's handlers use too: one C library
// function fewer for the loader to bind at start than signal().
void prepare_process() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
  sigaction(SIGXFSZ, &ignore, nullptr);
}

FolderIdentity folder_identity(const std::string& path) {
  struct stat found {};
  if (fstatat(AT_FDCWD, path.c_str(), &found, 0) != 0) return FolderIdentity{false, 0, 0};
  return FolderIdentity{true, static_cast<std::uint64_t>(found.st_dev), static_cast<std::uint64_t>(found.st_ino)};
}

// The stream's reasons are errno values on POSIX.
std::string system_error_text(unsigned long code) { return errno_text(static_cast<int>(code)); }

void clear_write_failure() { errno = 0; }

WriteFailure last_write_failure() {
  int reason = errno;
  // Zero, as clear_write_failure leaves it, means no call gave a reason, so EIO stands in.
  return WriteFailure{reason == EPIPE, errno_text(reason != 0 ? reason : EIO)};
}
