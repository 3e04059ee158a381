#include "find_file.h"

#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

// Names are kept once, in large blocks: each is padded with NULs to whole
// words of eight bytes, with at least one NUL, so that it is terminated and
// can be compared a word at a time. Blocks never move, so the listing grows
// without copying what it holds.
constexpr std::size_t word_size = 8;
constexpr std::size_t block_size = std::size_t{1} << 20;

// One listed name: where it lies, and its first two words case-folded, so
// that most comparisons of the sort never touch the blocks.
struct ListedName {
  std::uint64_t key[2];
  std::uint32_t offset;   // block number * block_size + place in the block
  std::uint32_t length;
};

// A search holds the whole listing, read and sorted when it starts.
struct Search {
  std::vector<std::unique_ptr<char[]>> blocks;
  std::size_t used = block_size;  // of the last block
  std::vector<ListedName> order;
  std::size_t next = 0;
};

std::size_t padded_size(std::size_t length) { return (length / word_size + 1) * word_size; }

char* place_of(const Search& search, std::uint32_t offset) {
  return search.blocks[offset / block_size].get() + offset % block_size;
}

const char* name_of(const Search& search, const ListedName& listed) { return place_of(search, listed.offset); }

// Eight bytes read so that comparing the numbers compares the bytes in order.
std::uint64_t word_at(const char* bytes) {
  std::uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  word = __builtin_bswap64(word);
#endif
  return word;
}

// Every byte a-z of the word made A-Z, all eight at once; bytes of 0x80 and
// above stay as they are.
std::uint64_t folded(std::uint64_t word) {
  constexpr std::uint64_t ones = 0x0101010101010101u;
  const std::uint64_t low = word & (0x7f * ones);
  const std::uint64_t from_a = low + (0x80 - 'a') * ones;      // top bit: byte >= 'a'
  const std::uint64_t past_z = low + (0x80 - 'z' - 1) * ones;  // top bit: byte > 'z'
  const std::uint64_t lower = from_a & ~past_z & ~word & (0x80 * ones);
  return word - (lower >> 2);
}

std::uint64_t folded_word(const char* name, std::size_t length, std::size_t index) {
  return index * word_size < padded_size(length) ? folded(word_at(name + index * word_size)) : 0;
}

// Case-folded bytes first (the order NTFS keeps), then the plain bytes, so
// that names differing only in case still come in one fixed order. No name
// holds a NUL, so the padding puts a name before any longer name it begins.
bool comes_before(const Search& search, const ListedName& a, const ListedName& b) {
  if (a.key[0] != b.key[0]) return a.key[0] < b.key[0];
  if (a.key[1] != b.key[1]) return a.key[1] < b.key[1];
  const char* x = name_of(search, a);
  const char* y = name_of(search, b);
  const std::size_t shared = std::min(padded_size(a.length), padded_size(b.length)) / word_size;
  for (std::size_t i = 2; i < shared; ++i) {
    std::uint64_t u = folded(word_at(x + i * word_size)), v = folded(word_at(y + i * word_size));
    if (u != v) return u < v;
  }
  // Equal folded words mean equal lengths: a shorter name's padding would
  // have met the longer name's bytes, none of which is a NUL.
  return std::memcmp(x, y, a.length) < 0;
}

// Room for a name of `length` bytes and its padding, in the last block or a
// new one.
std::uint32_t make_room(Search* search, std::size_t length) {
  std::size_t size = padded_size(length);
  if (search->used + size > block_size) {
    search->blocks.emplace_back(new char[block_size]);
    search->used = 0;
  }
  std::size_t offset = (search->blocks.size() - 1) * block_size + search->used;
  search->used += size;
  return static_cast<std::uint32_t>(offset);
}

// "." and ".." lead, as the Windows search yields them.
int rank(const char* name) {
  if (std::strcmp(name, ".") == 0) return 0;
  if (std::strcmp(name, "..") == 0) return 1;
  return 2;
}

// The directory a pattern names: the pattern less its final "*" and a
// backslash just before it; "" means the current directory.
bool directory_of(const char* pattern, std::string* directory) {
  std::size_t length = std::strlen(pattern);
  if (length == 0 || pattern[length - 1] != '*') return false;
  --length;
  if (length > 0 && pattern[length - 1] == '\\') --length;
  directory->assign(pattern, length);
  if (directory->empty()) *directory = ".";
  return true;
}

bool read_listing(DIR* dir, Search* search) {
  for (;;) {
    errno = 0;
    const dirent* entry = readdir(dir);
    if (entry == nullptr) return errno == 0;
    std::size_t length = std::strlen(entry->d_name);
    ListedName listed{{0, 0}, make_room(search, length), static_cast<std::uint32_t>(length)};
    char* name = place_of(*search, listed.offset);
    std::memset(name + padded_size(length) - word_size, 0, word_size);
    std::memcpy(name, entry->d_name, length);
    listed.key[0] = folded_word(name, length, 0);
    listed.key[1] = folded_word(name, length, 1);
    search->order.push_back(listed);
  }
}

void sort_listing(Search* search) {
  auto& order = search->order;
  auto leaders = std::stable_partition(order.begin(), order.end(), [&](const ListedName& n) {
    return rank(name_of(*search, n)) < 2;
  });
  std::sort(order.begin(), leaders, [&](const ListedName& a, const ListedName& b) {
    return rank(name_of(*search, a)) < rank(name_of(*search, b));
  });
  std::sort(leaders, order.end(), [&](const ListedName& a, const ListedName& b) {
    return comes_before(*search, a, b);
  });
}

// Hands out the next entry, cut to fit the record if it must be.
bool hand_out(Search* search, WIN32_FIND_DATAA* data) {
  if (search->next >= search->order.size()) return false;
  const ListedName& listed = search->order[search->next++];
  std::size_t length = std::min<std::size_t>(listed.length, MAX_PATH - 1);
  std::memcpy(data->cFileName, name_of(*search, listed), length);
  data->cFileName[length] = '\0';
  return true;
}

}  // namespace

HANDLE FindFirstFileA(const char* pattern, WIN32_FIND_DATAA* data) {
  std::string directory;
  if (!directory_of(pattern, &directory)) {
    errno = EINVAL;
    return INVALID_HANDLE_VALUE;
  }
  DIR* dir = opendir(directory.c_str());
  if (dir == nullptr) return INVALID_HANDLE_VALUE;
  auto* search = new (std::nothrow) Search;
  bool listed = search != nullptr && read_listing(dir, search);
  int reason = search == nullptr ? ENOMEM : errno;
  closedir(dir);
  if (listed) {
    sort_listing(search);
    // A listing with no entry at all is a search that found nothing.
    if (hand_out(search, data)) return search;
    reason = ENOENT;
  }
  delete search;
  errno = reason;
  return INVALID_HANDLE_VALUE;
}

BOOL FindNextFileA(HANDLE handle, WIN32_FIND_DATAA* data) {
  if (handle == INVALID_HANDLE_VALUE || handle == nullptr) {
    errno = EBADF;
    return 0;
  }
  if (hand_out(static_cast<Search*>(handle), data)) return 1;
  errno = 0;  // the end of the listing, not an error
  return 0;
}

BOOL FindClose(HANDLE handle) {
  if (handle == INVALID_HANDLE_VALUE || handle == nullptr) {
    errno = EBADF;
    return 0;
  }
  delete static_cast<Search*>(handle);
  return 1;
}

DWORD GetLastError() { return static_cast<DWORD>(errno); }

void SetLastError(DWORD code) { errno = static_cast<int>(code); }
