// Case in ASCII alone: a-z against A-Z, every other byte as it is (the
// bytes of UTF-8 characters beyond ASCII are all 0x80 or above).
#pragma once

#include <cstdint>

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
