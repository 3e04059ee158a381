#include "find_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>

#include "growing_array.h"
#include "ntfs_order.h"
#include "search_folder.h"
#include "utf8.h"

namespace {

// A search holds the whole listing, read and sorted when it starts. Its
// handle is its cursor, first in it, which the stream's reads move on.
struct Search {
  SearchCursor cursor;
  NameBlocks names;
  // "." and "..", which lead as the Windows search yields them, in the first
  // two slots, out of the sort; the other names after them, sorted. Grows
  // without copying, see growing_array.h.
  GrowingArray<SortableName> order;
  // Why the listing stopped short (errno), told once the names read before
  // it are handed out, as a search that fails partway tells it.
  int read_error = 0;
};
static_assert(std::is_standard_layout_v<Search>, "the handle, a search's cursor, is the search's address too");

constexpr std::size_t dot_slots = 2;

// The listing's first room, the dots' slots in it. Made before the listing,
// after the blocks' own first allocations, so that the order lies above
// them and grows in place, and no name's keeping looks for it.
void start_order(Search* search) {
  start_block(&search->names, 0);
  ensure_room(&search->order, dot_slots + 1);
  for (std::size_t slot = 0; slot < dot_slots; ++slot) search->order.items[slot] = SortableName{};
  search->order.count = dot_slots;
}

// How many of "." and ".." the folder listed: their slots hold a name of
// one and two bytes, or none.
std::size_t listed_dots(const Search& search) {
  return (search.order.items[0].length != 0) + (search.order.items[1].length != 0);
}

// Files one entry's name: "." and ".." in their slots, any other for the sort.
inline void list_name(Search* search, const char* name, std::size_t length) {
  if (length <= 2 && name[0] == '.' && (length == 1 || name[1] == '.')) {
    search->order.items[length - 1] = keep_name(&search->names, name, length);
    return;
  }
  keep_name_in_order(&search->names, &search->order, name, length);
}

// Reads every entry of `folder` as readdir would give them; a listing that
// fails after some entries keeps them and its reason. False, with errno,
// when not one entry could be read.
bool read_listing(const char* folder, Search* search) {
  std::unique_ptr<char[]> records;
  if (!make_folder_records(&records)) return false;
  start_order(search);
  int reason = 0;
  if (!list_folder(folder, records.get(), folder_records_size, &reason,
                   [search](int, const char* name, std::size_t length) { list_name(search, name, length); })) {
    return false;
  }
  // The records' room goes before the sort takes more.
  records.reset();
  search->read_error = reason;
  errno = reason;
  return reason == 0 || search->order.count > dot_slots || listed_dots(*search) > 0;
}

// The search asks for a name `read_ahead` entries ahead from this many
// entries on: the sorted order jumps all over the blocks, and a name read
// unannounced is a cache miss. The names of a smaller listing were written
// so lately that they are still in the cache.
constexpr std::size_t read_ahead_from = 8192;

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

// Puts as much of a long name in the record as fits. Out of line: the call
// for each entry keeps only the common case.
__attribute__((noinline)) void hand_out_cut(const char* name, std::size_t length, WIN32_FIND_DATAA* data) {
  const std::size_t fits = fitting_length(name, length);
  std::memcpy(data->cFileName, name, fits);
  data->cFileName[fits] = '\0';
  data->name_length = static_cast<std::uint32_t>(fits);
}

// Hands out the next entry, cut to fit the record if it must be; the scan
// finds such a name again by list_names_too_long (code_page.h) and tells it.
bool hand_out(Search* search, WIN32_FIND_DATAA* data) {
  SearchCursor& cursor = search->cursor;
  if (hand_out_quickly(&cursor, data)) return true;
  const SortableName* const listed = cursor.next;
  if (listed >= cursor.end) return false;
  if (listed < cursor.read_ahead_until) __builtin_prefetch(kept_bytes(cursor.blocks, listed[read_ahead]));
  cursor.next = listed + 1;
  const char* const name = kept_bytes(cursor.blocks, *listed);
  const std::size_t length = listed->length;
  if (length < MAX_PATH) {
    std::memcpy(data->cFileName, name, length + 1);
    data->name_length = static_cast<std::uint32_t>(length);
    return true;
  }
  hand_out_cut(name, length, data);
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
  std::unique_ptr<Search> search(new (std::nothrow) Search);
  if (search == nullptr) {
    errno = ENOMEM;
    return INVALID_HANDLE_VALUE;
  }
  // Out of memory for the kernel's records fails the search with ENOMEM,
  // as opendir's would; while listing or sorting, it reaches the caller as
  // std::bad_alloc, with the folder closed.
  const bool listed = read_listing(folder.c_str(), search.get());
  int reason = errno;
  if (listed) {
    SortableName* const slots = search->order.items;
    sort_in_ntfs_order(search->names, slots + dot_slots, search->order.count - dot_slots);
    // The dots listed lead, "." first: a slot left empty goes before them.
    const std::size_t dots = listed_dots(*search);
    if (slots[0].length != 0 && slots[1].length == 0) slots[1] = slots[0];
    SearchCursor& cursor = search->cursor;
    const std::size_t count = search->order.count;
    cursor.next = slots + dot_slots - dots;
    cursor.end = slots + count;
    if (count >= read_ahead_from) cursor.read_ahead_until = slots + count - read_ahead;
    cursor.blocks = search->names.blocks.data();
    // A listing with no entry at all is a search that found nothing.
    if (hand_out(search.get(), data)) return &search.release()->cursor;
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
  Search* const search = reinterpret_cast<Search*>(static_cast<SearchCursor*>(handle));
  if (hand_out(search, data)) return 1;
  errno = search->read_error;  // 0: the end of the listing, not an error
  return 0;
}

BOOL FindClose(HANDLE handle) {
  if (handle == INVALID_HANDLE_VALUE || handle == nullptr) {
    errno = EBADF;
    return 0;
  }
  delete reinterpret_cast<Search*>(static_cast<SearchCursor*>(handle));
  return 1;
}

DWORD GetFileAttributesA(const char* path) {
  struct stat found {};
  if (fstatat(AT_FDCWD, path, &found, 0) != 0) return INVALID_FILE_ATTRIBUTES;
  return S_ISDIR(found.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
}

DWORD GetLastError() { return static_cast<DWORD>(errno); }

void SetLastError(DWORD code) { errno = static_cast<int>(code); }
