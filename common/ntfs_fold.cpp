#include "ntfs_fold.h"

#include <cstring>

#include "ascii_case.h"
#include "upcase_table.h"

namespace {

constexpr std::size_t word_size = 8;
constexpr std::uint64_t ones = 0x0101010101010101u;

// Eight bytes with the first in the lowest byte, whatever the machine.
std::uint64_t little_endian_word(const char* bytes) {
  std::uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  word = __builtin_bswap64(word);
#endif
  return word;
}

void put_little_endian_word(unsigned char* bytes, std::uint64_t word) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  word = __builtin_bswap64(word);
#endif
  std::memcpy(bytes, &word, sizeof word);
}

}  // namespace

std::size_t write_folded_form(const char* name, std::size_t length, std::size_t wanted, unsigned char* form) {
  std::size_t size = 0;
  UnitReader reader{name, length};
  while (size < wanted) {
    // A byte of ASCII is a unit whose upper case the table gives as a-z
    // made A-Z: no decoding, no table, for the ASCII in most names, and
    // eight bytes at once where the name and the form have room for them.
    if (reader.pending == 0 && reader.at < length) {
      const unsigned char byte = static_cast<unsigned char>(name[reader.at]);
      if (byte != 0 && byte < 0x80) {
        if (reader.at + word_size <= length && size + word_size <= wanted) {
          const std::uint64_t word = little_endian_word(name + reader.at);
          // A byte of 0x80 or above, or a NUL; a NUL's borrow marks only bytes after it.
          const std::uint64_t stops = (word | (word - ones)) & (0x80 * ones);
          put_little_endian_word(form + size, ascii_upper_word(word));
          const std::size_t ascii = stops == 0 ? word_size : static_cast<std::size_t>(__builtin_ctzll(stops)) / 8;
          size += ascii;
          reader.at += ascii;
        } else {
          form[size++] = static_cast<unsigned char>(ascii_upper(static_cast<char>(byte)));
          ++reader.at;
        }
        continue;
      }
    }
    std::uint16_t unit = upcase_unit(next_unit(&reader));
    if (unit == 0) break;
    if (unit < 0x80) {
      form[size++] = static_cast<unsigned char>(unit);
    } else if (unit < 0x800) {
      form[size++] = static_cast<unsigned char>(0xC0 | unit >> 6);
      form[size++] = static_cast<unsigned char>(0x80 | (unit & 0x3F));
    } else {
      form[size++] = static_cast<unsigned char>(0xE0 | unit >> 12);
      form[size++] = static_cast<unsigned char>(0x80 | (unit >> 6 & 0x3F));
      form[size++] = static_cast<unsigned char>(0x80 | (unit & 0x3F));
    }
  }
  return size;
}
