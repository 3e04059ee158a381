// Case in ASCII alone: a-z against A-Z, every other byte as it is (the
// bytes of UTF-8 characters beyond ASCII are all 0x80 or above).
#pragma once

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

constexpr char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
constexpr char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Every byte a-z of the word made A-Z, all eight at once: the sort and the
// clash finder run this over every name. Bytes of 0x80 and above stay.
constexpr std::uint64_t ascii_upper_word(std::uint64_t word) {
  constexpr std::uint64_t ones = 0x0101010101010101u;
  const std::uint64_t low = word & (0x7f * ones);              // no carry can cross a byte below
  const std::uint64_t from_a = low + (0x80 - 'a') * ones;      // top bit: byte >= 'a'
  const std::uint64_t past_z = low + (0x80 - 'z' - 1) * ones;  // top bit: byte > 'z'
  const std::uint64_t lower = from_a & ~past_z & ~word & (0x80 * ones);
  return word - (lower >> 2);                                  // clear their 0x20 bit
}

#if defined(__SSE2__)
// All bits set in each of sixteen bytes from `first` up to `first + count`
// (count below 256), none in the rest: a byte moved up by 0x80 - first
// lands below count from the lowest signed value exactly when it lies
// there, so that one signed comparison finds them.
inline __m128i bytes_within(__m128i bytes, char first, int count) {
  return _mm_cmplt_epi8(_mm_add_epi8(bytes, _mm_set1_epi8(static_cast<char>(0x80 - first))),
                        _mm_set1_epi8(static_cast<char>(0x80 + count)));
}

// Sixteen bytes with a-z made A-Z, whatever the bytes.
inline __m128i upper_ascii_bytes(__m128i bytes) {
  return _mm_sub_epi8(bytes, _mm_and_si128(bytes_within(bytes, 'a', 'z' - 'a' + 1), _mm_set1_epi8(0x20)));
}
#endif
