#include "temporary_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

#include "search_folder.h"

// getentropy: <unistd.h> declares it on Linux and the BSDs, <sys/random.h>
// on macOS; the build looks for it (POSIX has it only since 2024).
#if defined(AS3EMBED_GETENTROPY_IN_SYS_RANDOM)
#include <sys/random.h>
#endif

namespace {

constexpr std::size_t random_digits = 16;
constexpr const char* temporary_ending = ".tmp";

std::uint64_t random_bits() {
  std::uint64_t bits = 0;
#if defined(AS3EMBED_GETENTROPY_IN_UNISTD) || defined(AS3EMBED_GETENTROPY_IN_SYS_RANDOM)
  if (getentropy(&bits, sizeof bits) == 0) return bits;
#endif
  // No entropy source: the time, the process and a count still differ
  // between the runs that could meet in one folder.
  static std::uint64_t count = 0;
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  bits = static_cast<std::uint64_t>(now.tv_sec) * 1000000007u + static_cast<std::uint64_t>(now.tv_nsec);
  bits ^= (static_cast<std::uint64_t>(getpid()) << 32) ^ ++count;
  return bits * 0x9E3779B97F4A7C15u;
}

bool is_temporary_name(const char* name, std::size_t length, const std::string& base) {
  const std::size_t ending = std::strlen(temporary_ending);
  if (length != base.size() + 1 + random_digits + ending) return false;
  if (std::memcmp(name, base.data(), base.size()) != 0 || name[base.size()] != '.') return false;
  for (std::size_t i = base.size() + 1; i < base.size() + 1 + random_digits; ++i) {
    if (std::strchr("0123456789abcdef", name[i]) == nullptr || name[i] == '\0') return false;
  }
  return std::strcmp(name + length - ending, temporary_ending) == 0;
}

// Whether the entry is the user's own regular file, looked at without
// opening it: opening a FIFO would let a writer blocked on it through, and
// opening a device may act on it.
bool is_own_file(int folder, const char* name, struct stat* seen) {
  return fstatat(folder, name, seen, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(seen->st_mode) &&
         seen->st_uid == geteuid();
}

// Opens the entry without following a link or waiting on a FIFO, should it
// have been swapped for one since the look; a file of ours may have been
// given a mode without read permission.
int open_entry(int folder, const char* name) {
  const int flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  int fd = openat(folder, name, O_RDONLY | flags);
  return fd >= 0 ? fd : openat(folder, name, O_WRONLY | flags);
}

bool is_stale(int folder, const char* name, int fd, const struct stat& seen) {
  struct stat found {}, now {};
  if (fstat(fd, &found) != 0 || !same_file(found, seen)) return false;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) return false;
  // Still the file that was locked under that name.
  return fstatat(folder, name, &now, AT_SYMLINK_NOFOLLOW) == 0 && same_file(now, found);
}

}  // namespace

bool unnamed_temporaries = true;

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

std::string folder_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string base_name_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string temporary_name(const std::string& target) {
  static const char digits[] = "0123456789abcdef";
  std::uint64_t bits = random_bits();
  std::string name = target + ".";
  for (std::size_t i = 0; i < random_digits; ++i, bits >>= 4) name += digits[bits & 0xF];
  return name + temporary_ending;
}

void remove_stale_temporaries(const std::string& target) {
  const std::string base = base_name_of(target);
  // The folder of the class holds few entries: a page of records takes them
  // in one read, with no allocation, well within a small stack. Aligned as
  // the records' eight-byte fields are read.
  alignas(8) char records[4096];
  int reason = 0;
  list_folder(folder_of(target).c_str(), records, sizeof records, &reason,
              [&base](int folder, const char* name, std::size_t length) {
                struct stat seen {};
                if (!is_temporary_name(name, length, base) || !is_own_file(folder, name, &seen)) return;
                const int fd = open_entry(folder, name);
                if (fd < 0) return;
                if (is_stale(folder, name, fd, seen)) unlinkat(folder, name, 0);
                close(fd);
              });
}
