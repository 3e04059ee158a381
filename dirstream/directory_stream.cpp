#include "directory_stream.h"

#include <cstring>
#include <memory>
#include <new>

#if defined(__SSE2__) && defined(__GNUC__)
#include <emmintrin.h>
#endif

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

// Where the record's name ends: its NUL, or none when it fills the record.
const char* end_of_name(const char* name) {
  constexpr std::size_t room = sizeof(WIN32_FIND_DATAA::cFileName);
#if defined(__SSE2__) && defined(__GNUC__)
  // Sixteen bytes at a time with no call: most names end in the first two.
  constexpr std::size_t block = sizeof(__m128i);
  const __m128i nul = _mm_setzero_si128();
  std::size_t at = 0;
  for (; at + block <= room; at += block) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(name + at));
    const int nuls = _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, nul));
    if (nuls != 0) return name + at + __builtin_ctz(static_cast<unsigned>(nuls));
  }
  return static_cast<const char*>(std::memchr(name + at, '\0', room - at));
#else
  return static_cast<const char*>(std::memchr(name, '\0', room));
#endif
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
    if (reason == ERROR_FILE_NOT_FOUND && names_folder(path)) {
      stream->cached = 0;
      return stream;
    }
    delete stream;
    SetLastError(reason);
    return nullptr;
  }
  stream->cached = 1;
  return stream;
}

DirectoryEntry* read_directory(DirectoryStream* stream) {
  if (stream->search_handle == INVALID_HANDLE_VALUE) return nullptr;
  if (stream->cached != 0) {
    stream->cached = 0;
  } else if (FindNextFileA(stream->search_handle, &stream->entry.find_data) == 0) {
    DWORD reason = GetLastError();
    if (reason != ERROR_NO_MORE_FILES) stream->read_error = reason;
    FindClose(stream->search_handle);
    stream->search_handle = INVALID_HANDLE_VALUE;
    return nullptr;
  }
  DirectoryEntry& entry = stream->entry;
  const char* found = entry.find_data.cFileName;
  const char* const end = end_of_name(found);
  if (end != nullptr) {
    entry.name = found;
    entry.length = static_cast<std::size_t>(end - found);
  } else {
    std::memcpy(entry.cut, found, sizeof entry.find_data.cFileName);
    entry.cut[sizeof entry.find_data.cFileName] = '\0';
    entry.name = entry.cut;
    entry.length = sizeof entry.find_data.cFileName;
  }
  return &entry;
}

void close_directory(DirectoryStream* stream) {
  if (stream->search_handle != INVALID_HANDLE_VALUE) {
    FindClose(stream->search_handle);
    stream->search_handle = INVALID_HANDLE_VALUE;
  }
  delete stream;
}

DWORD directory_error() { return GetLastError(); }
