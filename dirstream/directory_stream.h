// A stream of the entries of one directory over the platform's pattern
// search: open it on a path, read it until it yields none, close it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "find_file.h"

#if defined(__SSE2__) && defined(__GNUC__)
#include <emmintrin.h>
#endif

// The current entry of a stream.
struct DirectoryEntry {
  // Always terminated, at most 260 characters: the record's own name, or
  // `cut` when the record held no NUL. Either way directory_entry_readable
  // bytes from it can be read, past the name too.
  const char* name;
  std::size_t length;           // of `name`
  WIN32_FIND_DATAA find_data;   // as the search last filled it
  char cut[MAX_PATH + 1];
};

constexpr std::size_t directory_entry_readable = MAX_PATH;

// One open enumeration. Created by open_directory, released by
// close_directory; the caller owns it in between and closes it exactly once.
struct DirectoryStream {
  DirectoryEntry entry;
  bool first_waits;       // the entry the open fetched is not yet read
  HANDLE search_handle;   // INVALID_HANDLE_VALUE once the search has ended
  char pattern[MAX_PATH + 3];   // the path, a separator where needed, "*"
  // The platform's reason when the search failed before the end of the
  // listing, else 0: such a stream ended like a whole one, but is not.
  DWORD read_error;
};

// Paths longer than this are refused rather than cut, since a cut path would
// name another directory.
constexpr int MAX_DIRECTORY_PATH = MAX_PATH;

// Writes the search pattern for `path` into `pattern` (MAX_PATH + 3 bytes):
// the path, the platform's search_separator unless the path is empty or ends
// in one of search_separator_not_after, and "*". Returns false, writing
// nothing, when the path is too long.
bool make_search_pattern(const char* path, char* pattern);

// Opens a stream on the directory `path`, with its first entry fetched.
// Returns none when the path is too long, the stream can't be allocated or
// the search can't start; directory_error() then tells why. A search that
// finds no file at all in a folder that is there (the root of an empty
// drive) gives a stream already spent: the folder's listing is empty.
DirectoryStream* open_directory(const char* path);

// The next entry, valid until the next read or the close; none when no entry
// remains, then and on every later read. The first read after the open makes
// no platform call; an error of the search ends the stream like its end, and
// leaves its reason in read_error.
DirectoryEntry* read_directory(DirectoryStream* stream);

// read_directory once the last read gave an entry, as every read of a scan's
// loop but its first: no entry waits then, so the look for one is left out.
// Inline below: a scan reads every entry this way.
inline DirectoryEntry* read_directory_after_entry(DirectoryStream* stream);

// Ends the search if it is still live and releases the stream.
void close_directory(DirectoryStream* stream);

// The platform's reason code for the last failed open_directory (errno here,
// GetLastError on Windows).
DWORD directory_error();

// What read_directory_after_entry leaves out of line: the end of the search,
// and a name that fills the record.
DirectoryEntry* end_of_search(DirectoryStream* stream);
DirectoryEntry* entry_of_whole_record(DirectoryEntry* entry);

// Where the record's name ends: its NUL, or none when it fills the record.
inline const char* end_of_found_name(const char* name) {
  constexpr std::size_t room = sizeof(WIN32_FIND_DATAA::cFileName);
#if defined(__SSE2__) && defined(__GNUC__)
  // Thirty-two bytes at a time with no call: most names end in the first.
  constexpr std::size_t block = sizeof(__m128i);
  const __m128i nul = _mm_setzero_si128();
  const auto nuls_at = [&](std::size_t at) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(name + at));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, nul)));
  };
  // The first two blocks on their own: most names end there, found by one
  // count of trailing zeros with no offset to add.
  const unsigned first = nuls_at(0) | nuls_at(block) << block;
  if (first != 0) return name + __builtin_ctz(first);
  std::size_t at = 2 * block;
  for (; at + 2 * block <= room; at += 2 * block) {
    const unsigned nuls = nuls_at(at) | nuls_at(at + block) << block;
    if (nuls != 0) return name + at + __builtin_ctz(nuls);
  }
  return static_cast<const char*>(std::memchr(name + at, '\0', room - at));
#else
  return static_cast<const char*>(std::memchr(name, '\0', room));
#endif
}

// The entry of the record the search last filled.
inline DirectoryEntry* entry_of_record(DirectoryEntry* entry) {
  const char* const found = entry->find_data.cFileName;
#ifdef AS3EMBED_FIND_DATA_HOLDS_LENGTH
  // The search tells the name's length; a record it fills has no NUL.
  const std::size_t length = entry->find_data.name_length;
  if (__builtin_expect(length >= sizeof entry->find_data.cFileName, 0)) return entry_of_whole_record(entry);
#else
  const char* const end = end_of_found_name(found);
  if (__builtin_expect(end == nullptr, 0)) return entry_of_whole_record(entry);
  const std::size_t length = static_cast<std::size_t>(end - found);
#endif
  entry->name = found;
  entry->length = length;
  return entry;
}

inline DirectoryEntry* read_directory_after_entry(DirectoryStream* stream) {
#ifdef AS3EMBED_SEARCH_CURSOR
  // The search's common case inline (find_file.h), the handle live here.
  if (find_next_file(stream->search_handle, &stream->entry.find_data) == 0) return end_of_search(stream);
#else
  if (FindNextFileA(stream->search_handle, &stream->entry.find_data) == 0) return end_of_search(stream);
#endif
  return entry_of_record(&stream->entry);
}
