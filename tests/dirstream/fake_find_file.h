// A scripted stand-in for the three platform search calls, and the look at
// a path that a failed search may need, recording every call, for testing
// the directory stream without a file system.
#pragma once

#include <string>
#include <vector>

#include "find_file.h"

struct FakeSearchScript {
  // What the search yields; an empty list makes FindFirstFileA fail.
  // `whole_names` fills cFileName to its last byte, unterminated, for a name
  // that long.
  std::vector<std::string> entries;
  bool whole_names = false;
  DWORD open_error = 2;  // the reason a failed FindFirstFileA leaves
  DWORD end_error = ERROR_NO_MORE_FILES;  // what FindNextFileA leaves at the end
  // What GetFileAttributesA gives for any path (nothing there by default).
  DWORD attributes = INVALID_FILE_ATTRIBUTES;

  std::vector<std::string> patterns;  // every pattern FindFirstFileA was given
  int first_calls = 0;
  int next_calls = 0;
  int close_calls = 0;
  std::vector<std::string> looked_at;  // every path GetFileAttributesA was given
  int live_handles = 0;
  std::size_t position = 0;
};

// The script the fake calls follow; reset it at the start of each test.
FakeSearchScript& fake_search();
