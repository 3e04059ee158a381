#include "find_file.h"

#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

// One listed name: where it lies in the shared buffer, and the first eight
// bytes of its case-folded form, so that most comparisons of the sort touch
// neither the buffer nor the folding.
struct ListedName {
  std::uint64_t folded_prefix;
  std::uint32_t offset;
  std::uint32_t length;
};

// A search holds the whole listing, read and sorted when it starts: names lie
// end to end in one buffer, each terminated.
struct Search {
  std::vector<char> names;
  std::vector<ListedName> order;
  std::size_t next = 0;
};

unsigned char fold(unsigned char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 'a' + 'A') : c;
}

std::uint64_t folded_prefix(const char* name, std::size_t length) {
  std::uint64_t key = 0;
  for (std::size_t i = 0; i < 8; ++i) {
    unsigned char c = i < length ? fold(static_cast<unsigned char>(name[i])) : 0;
    key = (key << 8) | c;
  }
  return key;
}

// Case-folded bytes first (the order NTFS keeps), then the plain bytes, so
// that names differing only in case still come in one fixed order.
bool comes_before(const Search& search, const ListedName& a, const ListedName& b) {
  if (a.folded_prefix != b.folded_prefix) return a.folded_prefix < b.folded_prefix;
  const auto* x = reinterpret_cast<const unsigned char*>(search.names.data() + a.offset);
  const auto* y = reinterpret_cast<const unsigned char*>(search.names.data() + b.offset);
  std::size_t common = std::min(a.length, b.length);
  for (std::size_t i = 8; i < common; ++i) {
    unsigned char fx = fold(x[i]), fy = fold(y[i]);
    if (fx != fy) return fx < fy;
  }
  if (a.length != b.length) return a.length < b.length;
  return std::memcmp(x, y, a.length) < 0;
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
    ListedName listed{folded_prefix(entry->d_name, length),
                      static_cast<std::uint32_t>(search->names.size()),
                      static_cast<std::uint32_t>(length)};
    search->names.insert(search->names.end(), entry->d_name, entry->d_name + length + 1);
    search->order.push_back(listed);
  }
}

void sort_listing(Search* search) {
  auto& order = search->order;
  auto leaders = std::stable_partition(order.begin(), order.end(), [&](const ListedName& n) {
    return rank(search->names.data() + n.offset) < 2;
  });
  std::sort(order.begin(), leaders, [&](const ListedName& a, const ListedName& b) {
    return rank(search->names.data() + a.offset) < rank(search->names.data() + b.offset);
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
  std::memcpy(data->cFileName, search->names.data() + listed.offset, length);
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
