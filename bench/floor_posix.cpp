// The least a run must do, for the benchmark to measure against: read the
// folder in the file system's order, print every name with a line feed in
// large pieces, and write a file of as many bytes as the class holds.
//   floor DIRECTORY OUTPUT BYTES [--replace]
// No sort, no checks, no temporary file: nothing that could be left out.
// With --replace the file is written as as3embed must write the class, so
// that a killed run leaves the old one whole: unnamed in OUTPUT's folder,
// then named and renamed over OUTPUT.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr std::size_t piece_size = 1 << 16;
char piece[piece_size];

bool write_all(int fd, const char* bytes, std::size_t length) {
  while (length > 0) {
    ssize_t written = write(fd, bytes, length);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes += written;
    length -= static_cast<std::size_t>(written);
  }
  return true;
}

int fail(const char* what) {
  std::fprintf(stderr, "floor: %s: %s\n", what, std::strerror(errno));
  return 1;
}

// For --replace: the file, unnamed in the folder of `path` where the system
// has such files (*unnamed set), else under `temporary`, a name of its own.
int open_replacement(const char* path, const char* temporary, bool* unnamed) {
  *unnamed = false;
#if defined(O_TMPFILE) && defined(AT_EMPTY_PATH)
  const char* slash = std::strrchr(path, '/');
  char folder[4096];
  if (slash == nullptr) {
    std::snprintf(folder, sizeof folder, ".");
  } else {
    std::snprintf(folder, sizeof folder, "%.*s", static_cast<int>(slash - path + 1), path);
  }
  const int fd = open(folder, O_TMPFILE | O_WRONLY, 0644);
  *unnamed = fd >= 0;
  if (fd >= 0) return fd;
#else
  (void)path;
#endif
  return open(temporary, O_WRONLY | O_CREAT | O_EXCL, 0644);
}

}  // namespace

int main(int argc, char** argv) {
  const bool replace = argc == 5 && std::strcmp(argv[4], "--replace") == 0;
  if (argc != 4 && !replace) {
    std::fprintf(stderr, "usage: floor DIRECTORY OUTPUT BYTES [--replace]\n");
    return 2;
  }
  DIR* dir = opendir(argv[1]);
  if (dir == nullptr) return fail(argv[1]);
  std::size_t used = 0;
  for (;;) {
    errno = 0;
    const dirent* entry = readdir(dir);
    if (entry == nullptr) break;
    std::size_t length = std::strlen(entry->d_name);
    if (used + length + 1 > piece_size) {
      if (!write_all(1, piece, used)) return fail("standard output");
      used = 0;
    }
    std::memcpy(piece + used, entry->d_name, length);
    piece[used + length] = '\n';
    used += length + 1;
  }
  if (errno != 0) return fail(argv[1]);
  closedir(dir);
  if (!write_all(1, piece, used)) return fail("standard output");

  char temporary[4096] = "";
  bool unnamed = false;
  int out;
  if (replace) {
    std::snprintf(temporary, sizeof temporary, "%s.floor.tmp", argv[2]);
    out = open_replacement(argv[2], temporary, &unnamed);
  } else {
    out = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0644);
  }
  if (out < 0) return fail(argv[2]);
  std::memset(piece, ' ', piece_size);
  for (unsigned long long left = std::strtoull(argv[3], nullptr, 10); left > 0;) {
    std::size_t part = left < piece_size ? static_cast<std::size_t>(left) : piece_size;
    if (!write_all(out, piece, part)) return fail(argv[2]);
    left -= part;
  }
#ifdef AT_EMPTY_PATH
  if (unnamed && linkat(out, "", AT_FDCWD, temporary, AT_EMPTY_PATH) != 0) return fail(temporary);
#endif
  if (close(out) != 0) return fail(argv[2]);
  if (replace && std::rename(temporary, argv[2]) != 0) return fail(argv[2]);
  return 0;
}
