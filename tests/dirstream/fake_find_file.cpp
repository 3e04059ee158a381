/*
 * Answers the directory search calls from one shared script instead of a file system.
 * FindFirstFileA hands out entry 0 and sets the position to 1, and FindNextFileA walks on from
 * there. Calls leave their counts or arguments in the script for a test to check, and failures put
 * the script's codes into last_error, which GetLastError returns.
 */
#include "fake_find_file.h"

#include <cstring>

namespace {

// Read as a search's cursor where the stream takes entries inline: one
// with none at hand, so that every read comes to FindNextFileA.
#ifdef AS3EMBED_SEARCH_CURSOR
SearchCursor fake_handle_storage;
#else
int fake_handle_storage;
#endif
HANDLE const fake_handle = &fake_handle_storage;
DWORD last_error = 0;

void fill(WIN32_FIND_DATAA* data, const std::string& name, bool whole) {
  // Bytes after the terminator are X, not zero, so a reader that runs past the name picks up
  // visible junk.
  std::memset(data->cFileName, 'X', sizeof data->cFileName);
  if (whole && name.size() >= sizeof data->cFileName) {
    std::memcpy(data->cFileName, name.data(), sizeof data->cFileName);
#ifdef AS3EMBED_FIND_DATA_HOLDS_LENGTH
    data->name_length = sizeof data->cFileName;
#endif
    return;
  }
  // A longer name is cut to keep the last byte for the NUL: in a field of 260 bytes, 300 become
  // 259.
  std::size_t length = name.size() < sizeof data->cFileName ? name.size() : sizeof data->cFileName - 1;
  std::memcpy(data->cFileName, name.data(), length);
  data->cFileName[length] = '\0';
#ifdef AS3EMBED_FIND_DATA_HOLDS_LENGTH
  data->name_length = static_cast<std::uint32_t>(length);
#endif
}

}  // namespace

FakeSearchScript& fake_search() {
  static FakeSearchScript script;
  return script;
}

HANDLE FindFirstFileA(const char* pattern, WIN32_FIND_DATAA* data) {
  FakeSearchScript& script = fake_search();
  ++script.first_calls;
  script.patterns.emplace_back(pattern);
  if (script.entries.empty()) {
    last_error = script.open_error;
    return INVALID_HANDLE_VALUE;
  }
  fill(data, script.entries[0], script.whole_names);
  script.position = 1;
  ++script.live_handles;
  return fake_handle;
}

BOOL FindNextFileA(HANDLE search, WIN32_FIND_DATAA* data) {
  FakeSearchScript& script = fake_search();
  ++script.next_calls;
  // A foreign handle is answered like a spent search. The position stays put at the end, so
  // further reads keep failing.
  if (search != fake_handle || script.position >= script.entries.size()) {
    last_error = script.end_error;
    return 0;
  }
  fill(data, script.entries[script.position++], script.whole_names);
  return 1;
}

BOOL FindClose(HANDLE search) {
  FakeSearchScript& script = fake_search();
  ++script.close_calls;
  // Closing the same search twice takes the count below zero, so a test expecting zero notices.
  if (search == fake_handle) --script.live_handles;
  return 1;
}

DWORD GetFileAttributesA(const char* path) {
  FakeSearchScript& script = fake_search();
  script.looked_at.emplace_back(path);
  // Whatever the answer, the look leaves a reason of its own.
  last_error = script.attributes == INVALID_FILE_ATTRIBUTES ? 3 : 0;
  return script.attributes;
}

DWORD GetLastError() { return last_error; }

void SetLastError(DWORD code) { last_error = code; }
