// The directory search that the stream is written against, for systems that
// lack kernel32: the same names, types and results, over POSIX directories.
// On Windows the build uses <windows.h> in place of this header.
#pragma once

#include <cerrno>
#include <cstdint>

using DWORD = std::uint32_t;
using BOOL = int;
using HANDLE = void*;

// A handle value that no live search ever has.
#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1)))

constexpr int MAX_PATH = 260;

// Reason codes that the stream itself sets; GetLastError reports them.
constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = ENOMEM;
constexpr DWORD ERROR_FILENAME_EXCED_RANGE = ENAMETOOLONG;
// What FindNextFileA leaves at the end of a listing: here, no error at all.
constexpr DWORD ERROR_NO_MORE_FILES = 0;

// One entry of a search. Only the name is kept: nothing here needs more.
struct WIN32_FIND_DATAA {
  char cFileName[MAX_PATH];  // terminated; a longer name is cut
};

// Starts a search. `pattern` must end in "*", meaning every entry; the "*" and
// a backslash just before it are dropped, and what remains names the
// directory ("" is the current directory). Any other backslash is an ordinary
// name character. Entries come as "." then ".." then all others sorted by
// their bytes with a-z read as A-Z, ties broken by the plain bytes.
// Returns a handle with the first entry in `*data`, or INVALID_HANDLE_VALUE
// with the reason in GetLastError() (an errno value).
HANDLE FindFirstFileA(const char* pattern, WIN32_FIND_DATAA* data);

// Puts the next entry in `*data` and returns non-zero, or returns zero when
// no entry is left (GetLastError() is then ERROR_NO_MORE_FILES).
BOOL FindNextFileA(HANDLE search, WIN32_FIND_DATAA* data);

// Releases the search; the handle is dead afterwards.
BOOL FindClose(HANDLE search);

// The reason of the last failed call (errno here).
DWORD GetLastError();
void SetLastError(DWORD code);
