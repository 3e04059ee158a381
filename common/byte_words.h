// Eight bytes of a name read or written as one number. Little-endian order
// (the first byte lowest) is the one the byte-at-a-time tricks count on;
// big-endian order (the first byte highest) makes the numbers compare as
// the bytes do. Either way whatever the machine's own order.
#pragma once

#include <cstdint>
#include <cstring>

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
constexpr bool little_endian_machine = false;
#else
constexpr bool little_endian_machine = true;
#endif

inline std::uint64_t load_little_endian_word(const char* bytes) {
  std::uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  return little_endian_machine ? word : __builtin_bswap64(word);
}

inline void store_little_endian_word(void* bytes, std::uint64_t word) {
  if (!little_endian_machine) word = __builtin_bswap64(word);
  std::memcpy(bytes, &word, sizeof word);
}

inline std::uint64_t load_big_endian_word(const char* bytes) {
  std::uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  return little_endian_machine ? __builtin_bswap64(word) : word;
}

// One bit for each byte of `word` of 0x80 and above, bit i for the word's
// byte i as load_little_endian_word reads it.
inline std::uint64_t high_byte_bits(std::uint64_t word) {
  return ((word & 0x8080808080808080u) >> 7) * 0x0102040810204080u >> 56;
}
