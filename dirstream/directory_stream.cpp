#include "directory_stream.h"

#include <cstring>
#include <memory>
#include <new>

bool make_search_pattern(const char* path, char* pattern) {
  std::size_t length = std::strlen(path);
  if (length > static_cast<std::size_t>(MAX_DIRECTORY_PATH)) return false;
  std::memcpy(pattern, path, length);
  if (length > 0 && std::strchr(search_separator_not_after, path[length - 1]) == nullptr) {
    pattern[length++] = search_separator;
  }
  pattern[length++] = '*';
  pattern[length] = '\0';
  return true;
}

namespace {

// Whether `path` names a folder that is there ("" the current one).
bool names_folder(const char* path) {
  const DWORD attributes = GetFileAttributesA(path[0] != '\0' ? path : ".");
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

DirectoryStream* open_directory(const char* path) {
  // Zeroed, so that every byte of the record can be read.
  auto* stream = new (std::nothrow) DirectoryStream();
  if (stream == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  if (!make_search_pattern(path, stream->pattern)) {
    delete stream;
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return nullptr;
  }
  // The search may run out of memory (std::bad_alloc): the stream goes too.
  std::unique_ptr<DirectoryStream> owned(stream);
  stream->search_handle = FindFirstFileA(stream->pattern, &stream->entry.find_data);
  owned.release();
  stream->read_error = 0;
  if (stream->search_handle == INVALID_HANDLE_VALUE) {
    const DWORD reason = GetLastError();
    // The root of an empty drive has no entry at all, not even "." and
    // "..": the search finds no file, in a folder that is there. Its
    // listing is empty, so the stream starts spent.
    if (reason == ERROR_FILE_NOT_FOUND && names_folder(path)) return stream;
    delete stream;
    SetLastError(reason);
    return nullptr;
  }
  stream->first_waits = true;
  return stream;
}

DirectoryEntry* read_directory(DirectoryStream* stream) {
  if (stream->search_handle == INVALID_HANDLE_VALUE) return nullptr;
  if (stream->first_waits) {
    stream->first_waits = false;
    return entry_of_record(&stream->entry);
  }
  return read_directory_after_entry(stream);
}

DirectoryEntry* end_of_search(DirectoryStream* stream) {
  const DWORD reason = GetLastError();
  if (reason != ERROR_NO_MORE_FILES) stream->read_error = reason;
  FindClose(stream->search_handle);
  stream->search_handle = INVALID_HANDLE_VALUE;
  return nullptr;
}

DirectoryEntry* entry_of_whole_record(DirectoryEntry* entry) {
  std::memcpy(entry->cut, entry->find_data.cFileName, sizeof entry->find_data.cFileName);
  entry->cut[sizeof entry->find_data.cFileName] = '\0';
  entry->name = entry->cut;
  entry->length = sizeof entry->find_data.cFileName;
  return entry;
}

void close_directory(DirectoryStream* stream) {
  if (stream->search_handle != INVALID_HANDLE_VALUE) {
    FindClose(stream->search_handle);
    stream->search_handle = INVALID_HANDLE_VALUE;
  }
  delete stream;
}

DWORD directory_error() { return GetLastError(); }
