// The directory search that the stream is written against, for systems that
// lack kernel32: the same names, types and results, over POSIX directories.
// On Windows the build uses <windows.h> in place of this header.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "chunk_copy.h"
#include "ntfs_order.h"

using DWORD = std::uint32_t;
using BOOL = int;
using HANDLE = void*;

// A handle value that no live search ever has.
#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1)))

constexpr int MAX_PATH = 260;

// How a directory's path becomes a search pattern: this separator and "*"
// follow the path, the separator left out after a path that ends in one of
// `search_separator_not_after`. A backslash is an ordinary name character.
constexpr char search_separator = '/';
constexpr const char* search_separator_not_after = "/";

// Reason codes that the stream itself sets or looks for; GetLastError
// reports them.
constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = ENOMEM;
constexpr DWORD ERROR_FILENAME_EXCED_RANGE = ENAMETOOLONG;
// What FindFirstFileA leaves when the folder holds no entry at all (not
// even "." and "..", which some file systems in user space leave out), and
// when the folder is missing.
constexpr DWORD ERROR_FILE_NOT_FOUND = ENOENT;
// What FindNextFileA leaves at the end of a listing: here, no error at all.
constexpr DWORD ERROR_NO_MORE_FILES = 0;

// One entry of a search. Only the name is kept: nothing here needs more.
struct WIN32_FIND_DATAA {
  // Terminated; a longer name is cut to the whole characters that fit, as
  // Windows cuts it (list_names_too_long in code_page.h finds it whole).
  char cFileName[MAX_PATH];
  // Not in kernel32's record: the bytes of cFileName before its NUL, which
  // the search knows, so that the stream need not look for the NUL.
  std::uint32_t name_length;
};
#define AS3EMBED_FIND_DATA_HOLDS_LENGTH 1

// Starts a search. `pattern` must end in "*", meaning every entry; the "*" is
// dropped, and what remains names the directory ("" is the current
// directory, "/" the root). Entries come as "." then ".." then all others in
// the order NTFS keeps: by the names' UTF-16 code units, each through NTFS's
// upper-case table, ties broken by the plain units (a byte that is not part
// of UTF-8 counts as the unit 0xDC00 plus the byte).
// Returns a handle with the first entry in `*data`, or INVALID_HANDLE_VALUE
// with the reason in GetLastError() (an errno value).
HANDLE FindFirstFileA(const char* pattern, WIN32_FIND_DATAA* data);

// Puts the next entry in `*data` and returns non-zero, or returns zero when
// no entry is left (GetLastError() is then ERROR_NO_MORE_FILES).
BOOL FindNextFileA(HANDLE search, WIN32_FIND_DATAA* data);

// Where a search stands in its sorted listing, at the start of every
// search, so that the stream takes the next entry inline where it can:
// FindNextFileA is then called only at the listing's `end` and for a name
// of copied_in_chunks_below bytes or more (none on Linux, whose names end
// at 255).
struct SearchCursor {
  const SortableName* next = nullptr;
  const SortableName* end = nullptr;  // just past the listing's last entry
  // While `next` is below this, the name `read_ahead` entries on is asked
  // for (a large listing's sorted order jumps all over the blocks).
  const SortableName* read_ahead_until = nullptr;
  const std::unique_ptr<char[]>* blocks = nullptr;  // the search's name blocks, none added once it hands out
};
#define AS3EMBED_SEARCH_CURSOR 1

constexpr std::size_t read_ahead = 16;

// A name shorter than this is copied in whole chunks, its NUL among them,
// which the record has room for.
constexpr std::size_t copied_in_chunks_below = MAX_PATH / copy_chunk * copy_chunk;

// Hands out the cursor's next entry where that takes no call: one before
// `end` of fewer than copied_in_chunks_below bytes. False, the cursor
// as it was, for any other.
inline bool hand_out_quickly(SearchCursor* cursor, WIN32_FIND_DATAA* data) {
  const SortableName* const listed = cursor->next;
  if (listed >= cursor->end) return false;
  const std::size_t length = listed->length;
  if (length >= copied_in_chunks_below) return false;
  // With the NUL that ends it in the blocks, in chunks that may reach past
  // the name's padding into the bytes after it: by 24 bytes at most (two
  // chunks over one word), which the block's slack holds for its last name.
  // (Whole chunks, at least two: those of length + 1 bytes take no more.)
  // Most names take two chunks, with no loop.
  static_assert(copied_in_chunks_below % copy_chunk == 0 && copied_in_chunks_below >= 2 * copy_chunk, "");
  static_assert(2 * copy_chunk - 8 <= name_block_slack, "the slack holds two chunks read over a one-word name");
  if (listed < cursor->read_ahead_until) __builtin_prefetch(kept_bytes(cursor->blocks, listed[read_ahead]));
  cursor->next = listed + 1;
  const char* const name = kept_bytes(cursor->blocks, *listed);
  if (length < 2 * copy_chunk) {
    copy_in_chunks(data->cFileName, name, 2 * copy_chunk);
  } else {
    copy_in_chunks(data->cFileName, name, length + 1);
  }
  data->name_length = static_cast<std::uint32_t>(length);
  return true;
}

// FindNextFileA for a search that is live, its common case inline: the
// handle is the search's cursor.
inline BOOL find_next_file(HANDLE search, WIN32_FIND_DATAA* data) {
  return hand_out_quickly(static_cast<SearchCursor*>(search), data) ? 1 : FindNextFileA(search, data);
}

// Releases the search; the handle is dead afterwards.
BOOL FindClose(HANDLE search);

// What GetFileAttributesA tells: a folder, anything else, or nothing there.
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;

// Whether `path` names a folder (FILE_ATTRIBUTE_DIRECTORY) or something else
// (FILE_ATTRIBUTE_NORMAL), following links; INVALID_FILE_ATTRIBUTES, with the
// reason in GetLastError(), when it names nothing that can be looked at.
DWORD GetFileAttributesA(const char* path);

// The reason of the last failed call (errno here).
DWORD GetLastError();
void SetLastError(DWORD code);
