#include "find_file.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>

#include "growing_array.h"
#include "ntfs_order.h"
#include "search_folder.h"
#include "utf8.h"

namespace {

// A search holds the whole listing, read and sorted when it starts.
struct Search {
  NameBlocks names;
  GrowingArray<SortableName> order;  // grows without copying, see growing_array.h
  std::size_t next = 0;
  // Why the listing stopped short (errno), told once the names read before
  // it are handed out, as a search that fails partway tells it.
  int read_error = 0;
};

// "." and ".." lead, as the Windows search yields them.
int rank(const char* name) {
  if (std::strcmp(name, ".") == 0) return 0;
  if (std::strcmp(name, "..") == 0) return 1;
  return 2;
}

// Reads every entry; a listing that fails after some entries keeps them and
// its reason. Returns false when not one entry could be read.
bool read_listing(DIR* dir, Search* search) {
  for (;;) {
    errno = 0;
    const dirent* entry = readdir(dir);
    if (entry == nullptr) {
      search->read_error = errno;
      return errno == 0 || search->order.count > 0;
    }
    const SortableName kept = keep_name(&search->names, entry->d_name, std::strlen(entry->d_name));
    append(&search->order, &kept, 1);
  }
}

void sort_listing(Search* search) {
  SortableName* const begin = search->order.items;
  SortableName* const end = begin + search->order.count;
  // In place: the sort below decides the order of the rest anyway.
  SortableName* const leaders = std::partition(begin, end, [&](const SortableName& n) {
    return rank(kept_bytes(search->names, n)) < 2;
  });
  std::sort(begin, leaders, [&](const SortableName& a, const SortableName& b) {
    return rank(kept_bytes(search->names, a)) < rank(kept_bytes(search->names, b));
  });
  sort_in_ntfs_order(search->names, leaders, static_cast<std::size_t>(end - leaders));
}

// How many entries ahead hand_out asks for a name: the sorted order jumps
// all over the blocks, and a name read unannounced is a cache miss.
constexpr std::size_t read_ahead = 16;

// As much of a name as the record holds, in whole characters, as Windows
// cuts one that does not fit (a byte that is not part of UTF-8 counts as a
// character of its own).
std::size_t fitting_length(const char* name, std::size_t length) {
  constexpr std::size_t room = MAX_PATH - 1;
  if (length <= room) return length;
  const std::string_view bytes(name, length);
  std::size_t fits = 0;
  for (;;) {
    const std::size_t next = fits + std::max<std::size_t>(utf8_char_at(bytes, fits).length, 1);
    if (next > room) return fits;
    fits = next;
  }
}

// Hands out the next entry, cut to fit the record if it must be; the scan
// finds such a name again by list_names_too_long (code_page.h) and tells it.
bool hand_out(Search* search, WIN32_FIND_DATAA* data) {
  if (search->next >= search->order.count) return false;
  if (search->next + read_ahead < search->order.count) {
    __builtin_prefetch(kept_bytes(search->names, search->order.items[search->next + read_ahead]));
  }
  const SortableName& listed = search->order.items[search->next++];
  const char* name = kept_bytes(search->names, listed);
  const std::size_t length = fitting_length(name, listed.length);
  std::memcpy(data->cFileName, name, length);
  data->cFileName[length] = '\0';
  return true;
}

}  // namespace

bool folder_of_pattern(const char* pattern, std::string* folder) {
  std::size_t length = std::strlen(pattern);
  if (length == 0 || pattern[length - 1] != '*') return false;
  folder->assign(pattern, length - 1);
  if (folder->empty()) *folder = ".";
  return true;
}

HANDLE FindFirstFileA(const char* pattern, WIN32_FIND_DATAA* data) {
  std::string folder;
  if (!folder_of_pattern(pattern, &folder)) {
    errno = EINVAL;
    return INVALID_HANDLE_VALUE;
  }
  // Held so that running out of memory while listing or sorting (which
  // reaches the caller as std::bad_alloc) leaves nothing open behind it.
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
  if (dir == nullptr) return INVALID_HANDLE_VALUE;
  std::unique_ptr<Search> search(new (std::nothrow) Search);
  bool listed = search != nullptr && read_listing(dir.get(), search.get());
  int reason = search == nullptr ? ENOMEM : errno;
  dir.reset();
  if (listed) {
    sort_listing(search.get());
    // A listing with no entry at all is a search that found nothing.
    if (hand_out(search.get(), data)) return search.release();
    reason = ENOENT;
  }
  errno = reason;
  return INVALID_HANDLE_VALUE;
}

BOOL FindNextFileA(HANDLE handle, WIN32_FIND_DATAA* data) {
  if (handle == INVALID_HANDLE_VALUE || handle == nullptr) {
    errno = EBADF;
    return 0;
  }
  Search* const search = static_cast<Search*>(handle);
  if (hand_out(search, data)) return 1;
  errno = search->read_error;  // 0: the end of the listing, not an error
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

DWORD GetFileAttributesA(const char* path) {
  struct stat found {};
  if (stat(path, &found) != 0) return INVALID_FILE_ATTRIBUTES;
  return S_ISDIR(found.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
}

DWORD GetLastError() { return static_cast<DWORD>(errno); }

void SetLastError(DWORD code) { errno = static_cast<int>(code); }
