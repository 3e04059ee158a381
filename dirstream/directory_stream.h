// A stream of the entries of one directory over the platform's pattern
// search: open it on a path, read it until it yields none, close it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "find_file.h"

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
  std::int32_t cached;    // non-zero while the entry the open fetched waits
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

// Ends the search if it is still live and releases the stream.
void close_directory(DirectoryStream* stream);

// The platform's reason code for the last failed open_directory (errno here,
// GetLastError on Windows).
DWORD directory_error();
