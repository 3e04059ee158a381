// Listing a folder for the POSIX layer: the folder a search pattern names,
// and the one loop over a folder's entries that the search and the clean-up
// of temporary files share.
#pragma once

#include <dirent.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>

// Where glibc declares getdents64 (Linux, 2.30 on), a listing reads the
// kernel's records itself: readdir costs a lock and its checks for each
// entry, and opendir an allocation and a look at the folder. Elsewhere, and
// with POSIX's declarations alone, it is readdir.
#if defined(__linux__) && defined(_GNU_SOURCE) && defined(__GLIBC__) && \
    (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 30))
#define AS3EMBED_READS_DIRENTS 1
#include <fcntl.h>
#include <unistd.h>

#include "byte_words.h"
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#endif

// The pattern less its final "*", "." for the pattern "*" alone (a slash
// left before the "*" keeps "/" the root). False when the pattern does not
// end in "*".
bool folder_of_pattern(const char* pattern, std::string* folder);

#ifdef AS3EMBED_READS_DIRENTS

// As much room for the kernel's records as opendir takes, so that a listing
// makes as many reads as readdir's would.
constexpr std::size_t folder_records_size = 32768;

// The length of a record's name, from the record's own length: the kernel
// pads the name and its NUL to whole words of eight bytes, so the NUL is the
// first zero in the record's last word that lies within the name (the bytes
// after it are not cleared).
inline std::size_t record_name_length(const dirent64* entry) {
  constexpr std::size_t name_at = offsetof(dirent64, d_name);
  const std::size_t record_length = entry->d_reclen;
  // A record whose last word begins past its head (a name of 5 bytes or
  // more) needs no care for the head's bytes: one test for both.
  const bool last_word_in_name = record_length >= name_at + 8;
  if (__builtin_expect(!last_word_in_name && record_length <= name_at, 0)) return std::strlen(entry->d_name);
  const std::size_t last = record_length - 8;
  const char* const last_word = reinterpret_cast<const char*>(entry) + last;
#if defined(__SSE2__)
  // One bit for each NUL of the word, by one comparison; the eight bits
  // above, of the zeros loaded past it, stop the count at 8 for none.
  unsigned nuls = static_cast<unsigned>(_mm_movemask_epi8(
      _mm_cmpeq_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(last_word)), _mm_setzero_si128())));
  // The bytes of the record before its name are no NUL of it.
  if (__builtin_expect(!last_word_in_name, 0)) nuls &= ~((1u << (name_at - last)) - 1);
  const std::size_t first_nul = static_cast<std::size_t>(__builtin_ctz(nuls));
  if (first_nul >= 8) return std::strlen(entry->d_name);  // not laid out as the kernel does
  return last + first_nul - name_at;
#else
  std::uint64_t word = load_little_endian_word(last_word);
  // The bytes of the record before its name, as bytes that are no NUL.
  if (!last_word_in_name) word |= (std::uint64_t{1} << (8 * (name_at - last))) - 1;
  const std::uint64_t zeros = (word - 0x0101010101010101u) & ~word & 0x8080808080808080u;
  if (zeros == 0) return std::strlen(entry->d_name);  // not laid out as the kernel does
  return last + static_cast<std::size_t>(__builtin_ctzll(zeros)) / 8 - name_at;
#endif
}

#else

constexpr std::size_t folder_records_size = 0;  // readdir has its own

#endif

// Room of folder_records_size bytes for list_folder, none where readdir has
// its own; false, with errno ENOMEM, where it cannot be had (as opendir
// fails without the room of its own).
inline bool make_folder_records(std::unique_ptr<char[]>* records) {
  if (folder_records_size == 0) return true;
  records->reset(new (std::nothrow) char[folder_records_size]);
  if (*records != nullptr) return true;
  errno = ENOMEM;
  return false;
}

#ifdef AS3EMBED_READS_DIRENTS

// Closes the folder on every way out, running out of memory among them.
struct OpenFolder {
  int fd;
  OpenFolder(const OpenFolder&) = delete;
  OpenFolder& operator=(const OpenFolder&) = delete;
  ~OpenFolder() {
    if (fd >= 0) close(fd);
  }
};

#endif

// Calls `take(folder, name, length)` for every entry of the folder `path`,
// "." and ".." among them, `folder` a descriptor of it open meanwhile, and
// `records` the room of `records_size` bytes that the kernel's records are
// read into where they are read (readdir has its own). Returns false, with
// errno, when the folder cannot be opened; else true, leaving in `*reason`
// why the listing stopped short (errno), or 0 at its end.
template <typename Take>
bool list_folder(const char* path, char* records, std::size_t records_size, int* reason, Take&& take) {
#ifdef AS3EMBED_READS_DIRENTS
  const OpenFolder folder{openat(AT_FDCWD, path, O_RDONLY | O_NONBLOCK | O_DIRECTORY | O_CLOEXEC)};
  const int fd = folder.fd;
  if (fd < 0) return false;
  for (;;) {
    const ssize_t got = getdents64(fd, records, records_size);
    if (got <= 0) {
      // A folder removed while open reads as ENOENT, which readdir takes
      // for the end.
      *reason = got == 0 || errno == ENOENT ? 0 : errno;
      break;
    }
    const char* const end = records + got;
    for (const char* at = records; at < end;) {
      const dirent64* const entry = reinterpret_cast<const dirent64*>(at);
      at += entry->d_reclen;
      // Every record is an entry, inode 0 too: a file system in user space
      // may give one no number, and dropping it would drop an asset.
      take(fd, entry->d_name, record_name_length(entry));
    }
  }
#else
  (void)records;
  (void)records_size;
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(path), closedir);
  if (dir == nullptr) return false;
  const int fd = dirfd(dir.get());
  for (;;) {
    errno = 0;
    const dirent* const entry = readdir(dir.get());
    if (entry == nullptr) {
      *reason = errno;
      break;
    }
    take(fd, entry->d_name, std::strlen(entry->d_name));
  }
#endif
  return true;
}
