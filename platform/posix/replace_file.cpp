#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>

#include "diagnostics.h"
#include "replacement_file.h"
#include "temporary_files.h"

namespace {

// The temporary file of the replacement in progress, for the handler of an
// interrupt: a build stopped with Ctrl-C or killed must not leave it behind.
// A handler may only read plain memory and make async-signal-safe calls.
char pending_path[4096];
volatile std::sig_atomic_t pending = 0;

const int interrupts[] = {SIGINT, SIGTERM, SIGHUP};

// The interrupt whose handler is being set, while the handler it replaces
// is not yet known; such a signal, arriving then, waits for the answer.
volatile std::sig_atomic_t unsettled_signal = 0;
volatile std::sig_atomic_t arrived_unsettled = 0;

extern "C" void remove_pending_and_stop(int signal_number) {
  if (signal_number == unsettled_signal) {
    arrived_unsettled = 1;
    return;
  }
  if (pending) unlinkat(AT_FDCWD, pending_path, 0);
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigaction(signal_number, &default_action, nullptr);
  raise(signal_number);
}

// Installs the handler, once, for the interrupts that the process does not
// ignore: one started with an interrupt ignored keeps ignoring it. One call
// sets the handler and tells the one before, which goes back if it ignored.
void watch_interrupts() {
  static bool watching = false;
  if (watching) return;
  watching = true;
  struct sigaction action {};
  action.sa_handler = remove_pending_and_stop;
  sigemptyset(&action.sa_mask);
  for (int signal_number : interrupts) {
    unsettled_signal = signal_number;
    arrived_unsettled = 0;
    struct sigaction before {};
    if (sigaction(signal_number, &action, &before) == 0 && before.sa_handler == SIG_IGN) {
      // Ignored again, as if it never stopped: one that came meanwhile is dropped.
      sigaction(signal_number, &before, nullptr);
      unsettled_signal = 0;
      continue;
    }
    unsettled_signal = 0;
    // Stopped by it as by the handler before, only a moment later.
    if (arrived_unsettled) raise(signal_number);
  }
}

void set_pending(const std::string& path) {
  pending = 0;
  if (path.size() >= sizeof pending_path) return;
  std::memcpy(pending_path, path.c_str(), path.size() + 1);
  pending = 1;
}

// Closes the temporary file, removes it if it has a name, and lets go of it.
void discard(ReplacementFile* file) {
  if (file->fd >= 0) close(file->fd);
  file->fd = -1;
  if (!file->temporary_path.empty()) unlinkat(AT_FDCWD, file->temporary_path.c_str(), 0);
  pending = 0;
  if (file->hold >= 0) close(file->hold);
  file->hold = -1;
}

bool fail_with(ReplacementFile* file, std::string* why, const char* reason) {
  discard(file);
  *why = reason;
  return false;
}

bool fail(ReplacementFile* file, std::string* why, int reason) {
  discard(file);
  *why = errno_text(reason);
  return false;
}

// Writes all of `length` bytes, on after a write cut short, until one fails
// and leaves its reason in errno.
bool write_all(int fd, const char* bytes, std::size_t length) {
  while (length > 0) {
    const ssize_t written = write(fd, bytes, length);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      // A write that takes nothing and tells no reason: the device's fault.
      if (written == 0) errno = EIO;
      return false;
    }
    bytes += written;
    length -= static_cast<std::size_t>(written);
  }
  return true;
}

// What `path` names, the link itself if it is one: lstat, by the call the
// clean-up of temporary files makes anyway, one function fewer for the C
// library to bind when the program starts.
bool look_at_path(const std::string& path, struct stat* seen) {
  return fstatat(AT_FDCWD, path.c_str(), seen, AT_SYMLINK_NOFOLLOW) == 0;
}

// Whether `path` still names the open file `fd`: a run that removes stale
// files may have removed it before it was locked. (A file system in user
// space gives such a file, open but removed, a link count of 1.) Leaves
// what the open file is in `opened`.
bool still_named(int fd, const std::string& path, struct stat* opened) {
  struct stat named {};
  return fstat(fd, opened) == 0 && look_at_path(path, &named) && same_file(*opened, named);
}

// The path through which an unnamed file's descriptor can be linked where
// the descriptor itself cannot.
std::string descriptor_path(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// A file with no name in the target's folder, which a kill leaves nothing
// of; -1 where the system or the file system has none. Open for reading
// too, for the rare system that cannot give it a name (see commit). Leaves
// what the new file is in `created`.
int open_unnamed(const std::string& folder, struct stat* created) {
#ifdef O_TMPFILE
  // Mode 0666 less the umask, as fopen gives a new file.
  int fd = openat(AT_FDCWD, folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
  if (fd < 0) return -1;
  if (fstat(fd, created) == 0) return fd;
  close(fd);
#else
  (void)folder;
  (void)created;
#endif
  return -1;
}

// Links the unnamed file under `name`: by its descriptor, which Linux
// allows the process that opened it from 6.10 on (and root before), else
// through /proc. Returns 0, or the reason (errno).
int link_unnamed(int fd, const char* name) {
#ifdef AT_EMPTY_PATH
  if (linkat(fd, "", AT_FDCWD, name, AT_EMPTY_PATH) == 0) return 0;
  if (errno == EEXIST) return errno;
#endif
  return linkat(AT_FDCWD, descriptor_path(fd).c_str(), AT_FDCWD, name, AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
}

// Gives the unnamed file a fresh name, from which it is renamed into place.
bool name_unnamed(ReplacementFile* file, int* reason) {
  const int fd = file->hold;
  for (;;) {
    file->temporary_path = temporary_name(file->target_path);
    // Pending before it exists, so that no moment leaves it unwatched.
    set_pending(file->temporary_path);
    *reason = link_unnamed(fd, file->temporary_path.c_str());
    if (*reason == 0) return true;
    pending = 0;
    if (*reason != EEXIST) {
      file->temporary_path.clear();
      return false;
    }
  }
}

// A named temporary file, created exclusively and locked. A run removing
// stale files may take the lock in the moment between the two and delete
// the file; then the name is gone and another is tried.
int open_named(ReplacementFile* file, int* reason, struct stat* created) {
  for (;;) {
    file->temporary_path = temporary_name(file->target_path);
    set_pending(file->temporary_path);
    int fd = openat(AT_FDCWD, file->temporary_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      *reason = errno;
      pending = 0;
      if (*reason == EEXIST) continue;
      file->temporary_path.clear();
      return -1;
    }
    // Whoever removed it held the lock until after the removal: once locked
    // here, the name tells. (Where the file system has no locks, nothing
    // keeps other runs' clean-ups off the file at all.)
    flock(fd, LOCK_EX);
    if (still_named(fd, file->temporary_path, created)) return fd;
    close(fd);
  }
}

// Writes the bytes of `from` into `to`; 0, or the reason (errno).
int copy_bytes(int from, int to) {
  char piece[8192];
  for (off_t at = 0;;) {
    const ssize_t got = pread(from, piece, sizeof piece, at);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return errno;
    if (got == 0) return 0;
    at += got;
    if (!write_all(to, piece, static_cast<std::size_t>(got))) return errno;
  }
}

// What the new file was created with, which the old one's attributes are
// compared with at the commit.
ReplacedFile created_as(const struct stat& created) {
  return ReplacedFile{true, static_cast<mode_t>(created.st_mode & 07777u), created.st_uid, created.st_gid};
}

// Where the unnamed file can be given no name at all (a kernel that links a
// descriptor only through /proc, and no /proc), its bytes go to a named
// temporary file after all, which takes its place.
bool copy_to_named(ReplacementFile* file, int* reason) {
  struct stat created {};
  const int named = open_named(file, reason, &created);
  if (named < 0) return false;
  const int unnamed = file->hold;
  file->hold = named;
  file->created = created_as(created);
  *reason = copy_bytes(unnamed, named);
  close(unnamed);
  if (*reason != 0) return false;
  // The close of a second descriptor tells of a write that failed late, as
  // the writer's own close does.
  const int written = dup(named);
  if (written < 0 || close(written) != 0) {
    *reason = errno;
    return false;
  }
  return true;
}

// The new file keeps what a write to the old one would have kept: its
// permission bits, and its owner and group where this process may set them.
// What the new file was created with is asked of the system no further.
void keep_attributes(int fd, const ReplacedFile& replaced, const ReplacedFile& created) {
  if (!replaced.exists) return;
  if (replaced.owner != created.owner || replaced.group != created.group) {
    if (fchown(fd, replaced.owner, replaced.group) != 0 && fchown(fd, static_cast<uid_t>(-1), replaced.group) != 0) {
      // Neither may be set: the file stays the user's, as a new file is.
    }
  }
  if (replaced.mode != created.mode && fchmod(fd, replaced.mode) != 0) {
    // A file system without permission bits keeps its own.
  }
}

// The file being replaced. Whether the user could write it is asked of the
// system rather than tried with an open, which would block on a FIFO and
// tell watchers that the file was written.
bool look_at_target(ReplacementFile* file, int* reason) {
  struct stat old {};
  file->replaced = ReplacedFile{false, 0, 0, 0};
  if (!look_at_path(file->target_path, &old) || !S_ISREG(old.st_mode)) return true;
  if (faccessat(AT_FDCWD, file->target_path.c_str(), W_OK, AT_EACCESS) != 0) {
    *reason = errno;
    // Gone since the look (another run's rename, where a rename over a file
    // is not atomic): nothing to keep.
    return *reason == ENOENT;
  }
  file->replaced = ReplacedFile{true, static_cast<mode_t>(old.st_mode & 0777u), old.st_uid, old.st_gid};
  return true;
}

// The sticky bit of the target's folder (as on /tmp) lets only the owner
// of a file, or of the folder, remove or replace it. The bit is XSI's, not
// POSIX's own: where it is not declared, the system's reason stands.
bool kept_by_sticky_folder(const ReplacementFile& file) {
#ifdef S_ISVTX
  struct stat folder {}, target {};
  return fstatat(AT_FDCWD, folder_of(file.target_path).c_str(), &folder, 0) == 0 && (folder.st_mode & S_ISVTX) != 0 &&
         look_at_path(file.target_path, &target) && target.st_uid != geteuid() &&
         folder.st_uid != geteuid();
#else
  (void)file;
  return false;
#endif
}

const char* const sticky_folder_reason = "its folder is sticky, which lets only the file's owner replace it";
const char* const closed_folder_reason = "its folder does not let this user create files";

}  // namespace

ReplacementFile* begin_replacement(const char* target, std::string* why) {
  std::unique_ptr<ReplacementFile> owned(new ReplacementFile{-1, std::string(), target, -1, {}, {}});
  ReplacementFile* const file = owned.get();
  watch_interrupts();
  int reason = 0;
  if (!look_at_target(file, &reason)) {
    fail(file, why, reason);
    return nullptr;
  }
  remove_stale_temporaries(file->target_path);

  struct stat created {};
  int fd = unnamed_temporaries ? open_unnamed(folder_of(file->target_path), &created) : -1;
  if (fd >= 0) {
    // Locked before it has a name, so that it never lies unlocked under one.
    flock(fd, LOCK_EX);
  } else if ((fd = open_named(file, &reason, &created)) < 0) {
    // The target may be writable: the folder is what refuses.
    if (reason == EACCES) {
      fail_with(file, why, closed_folder_reason);
    } else {
      fail(file, why, reason);
    }
    return nullptr;
  }
  // A second descriptor keeps the lock after the writing one is closed (the
  // close tells of a write that failed late), until the file is renamed.
  file->fd = fd;
  file->created = created_as(created);
  file->hold = dup(fd);
  if (file->hold < 0) {
    fail(file, why, errno);
    return nullptr;
  }
  return owned.release();
}

bool write_replacement(ReplacementFile* file, const char* bytes, std::size_t length) {
  return write_all(file->fd, bytes, length);
}

namespace {

bool commit(ReplacementFile* file, std::string* why) {
  const int written = file->fd;
  file->fd = -1;
  if (close(written) != 0) return fail(file, why, errno);
  int reason = 0;
  if (file->temporary_path.empty() && !name_unnamed(file, &reason) &&
      (reason != ENOENT || !copy_to_named(file, &reason))) {
    return fail(file, why, reason);
  }
  // Only now, so that a file left by a kill before this point is still the
  // user's own, which a later run of the same user removes.
  keep_attributes(file->hold, file->replaced, file->created);
  if (std::rename(file->temporary_path.c_str(), file->target_path.c_str()) != 0) {
    reason = errno;
    if ((reason == EPERM || reason == EACCES) && kept_by_sticky_folder(*file)) {
      return fail_with(file, why, sticky_folder_reason);
    }
    return fail(file, why, reason);
  }
  pending = 0;
  file->temporary_path.clear();
  discard(file);
  return true;
}

}  // namespace

bool commit_replacement(ReplacementFile* file, std::string* why) {
  const std::unique_ptr<ReplacementFile> owned(file);
  try {
    return commit(file, why);
  } catch (...) {
    // Out of memory (naming the file, or telling why it failed): no
    // temporary file may outlive the run.
    discard(file);
    throw;
  }
}

void abandon_replacement(ReplacementFile* file) {
  const std::unique_ptr<ReplacementFile> owned(file);
  discard(file);
}
