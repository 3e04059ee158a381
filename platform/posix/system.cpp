/*
 * Makes failed writes report an errno reason instead of killing the process, and identifies
 * folders by device and inode.
 */
#include <sys/stat.h>

#include <cerrno>
#include <csignal>

#include "diagnostics.h"
#include "system.h"

void prepare_process() {
  std::signal(SIGPIPE, SIG_IGN);
  // A write past the file size limit then fails with EFBIG.
  std::signal(SIGXFSZ, SIG_IGN);
}

FolderIdentity folder_identity(const std::string& path) {
  struct stat found {};
  if (stat(path.c_str(), &found) != 0) return FolderIdentity{false, 0, 0};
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
