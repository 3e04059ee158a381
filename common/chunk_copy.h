// Copying a short name of any length with no call: whole 16-byte chunks,
// two of them whatever the name's length (most names are shorter), the last
// one reaching past the name's end, in the source and in the destination,
// which the caller must both own.
#pragma once

#include <cstddef>
#include <cstring>

constexpr std::size_t copy_chunk = 16;

// The bytes that copy_in_chunks reads and writes for `length`.
inline std::size_t chunked_size(std::size_t length) {
  return length <= 2 * copy_chunk ? 2 * copy_chunk : (length + copy_chunk - 1) / copy_chunk * copy_chunk;
}

inline void copy_in_chunks(char* to, const char* from, std::size_t length) {
  std::memcpy(to, from, copy_chunk);
  std::memcpy(to + copy_chunk, from + copy_chunk, copy_chunk);
  for (std::size_t at = 2 * copy_chunk; at < length; at += copy_chunk) std::memcpy(to + at, from + at, copy_chunk);
}
