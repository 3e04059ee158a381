#include "ntfs_fold.h"

#include <cstring>

#include "ascii_case.h"
#include "byte_words.h"
#include "upcase_table.h"

namespace {

constexpr std::size_t word_size = 8;
constexpr std::uint64_t ones = 0x0101010101010101u;

// Writes a unit's bytes in the folded form.
unsigned char* put_unit(unsigned char* at, std::uint16_t unit) {
  const std::uint32_t bytes = folded_unit_bytes(unit);
  const std::size_t length = folded_unit_length(unit);
  at[0] = static_cast<unsigned char>(bytes);
  if (length > 1) at[1] = static_cast<unsigned char>(bytes >> 8);
  if (length > 2) at[2] = static_cast<unsigned char>(bytes >> 16);
  return at + length;
}

// Where the fold of a character by decoding it has left the name and the
// form; `taken` is 0 where the form ends there.
struct Decoded {
  std::size_t taken;
  unsigned char* out;
};

// Folds the character at `at` by decoding it, through the table: out of
// the loop below, which keeps fewer registers for it.
[[gnu::noinline]] Decoded fold_by_decoding(const char* name, std::size_t length, std::size_t at, unsigned char* out,
                                           const unsigned char* enough) {
  const Utf8Char c = utf8_char_at(std::string_view(name, length), at);
  if (c.length == 0) {
    return {1, put_unit(out, upcase_unit(static_cast<std::uint16_t>(0xDC00 + static_cast<unsigned char>(name[at]))))};
  }
  if (c.code_point < 0x10000) {
    const std::uint16_t unit = upcase_unit(static_cast<std::uint16_t>(c.code_point));
    if (unit == 0) return {0, out};
    return {c.length, put_unit(out, unit)};
  }
  const std::uint32_t past = c.code_point - 0x10000;
  out = put_unit(out, upcase_unit(static_cast<std::uint16_t>(0xD800 + (past >> 10))));
  // Never more than two bytes past `wanted`: the low surrogate waits.
  if (out >= enough) return {0, out};
  return {c.length, put_unit(out, upcase_unit(static_cast<std::uint16_t>(0xDC00 + (past & 0x3FF))))};
}

// The fold of both entry points. A name that is `padded` is followed by a
// NUL and seven readable bytes more: the looks ahead need not check its
// length, for the NUL stops them as a byte that is not the one sought.
// Inline in each entry point, so that one with a fixed size folds with it.
template <bool padded>
[[gnu::always_inline]] inline std::size_t fold(const char* name, std::size_t length, std::size_t wanted,
                                               unsigned char* form, std::size_t word_room) {
  unsigned char* out = form;
  unsigned char* const enough = form + wanted;
  unsigned char* const words_end = enough + word_room;  // where eight bytes at once must end
  std::size_t at = 0;
  while (out < enough && at < length) {
    // A byte of ASCII is a unit whose upper case the table gives as a-z
    // made A-Z: no decoding, no table, for the ASCII in most names, and
    // eight bytes at once where the name and the form have room for them.
    const unsigned char byte = static_cast<unsigned char>(name[at]);
    if (byte != 0 && byte < 0x80) {
      if ((padded || length - at >= word_size) && static_cast<std::size_t>(words_end - out) >= word_size) {
        const std::uint64_t word = load_little_endian_word(name + at);
        // A byte of 0x80 or above, or a NUL; a NUL's borrow marks only bytes after it.
        const std::uint64_t stops = (word | (word - ones)) & (0x80 * ones);
        store_little_endian_word(out, ascii_upper_word(word));
        const std::size_t ascii = stops == 0 ? word_size : static_cast<std::size_t>(__builtin_ctzll(stops)) / 8;
        out += ascii;
        at += ascii;
      } else {
        *out++ = static_cast<unsigned char>(ascii_upper(static_cast<char>(byte)));
        ++at;
      }
      continue;
    }
    // A character of two bytes by one look in a table of their folded
    // bytes, and one of three bytes in a range without case (CJK, kana,
    // Hangul, most symbols) as its own bytes: no decoding, no encoding.
    if (padded || length - at >= 2) {
      const unsigned next = static_cast<unsigned char>(name[at + 1]);
      if ((next & 0xC0) == 0x80) {
        if (byte >= 0xC2 && byte <= 0xDF) {
          const std::uint16_t upper = upcase_two_byte_forms[((byte & 0x1Fu) << 6 | (next & 0x3Fu)) - 0x80];
          if (upper != 0) {
            out[0] = static_cast<unsigned char>(upper);
            out[1] = static_cast<unsigned char>(upper >> 8);
            out += 2;
            at += 2;
            continue;
          }
        } else if ((byte & 0xF0) == 0xE0 && (padded || length - at >= 3) &&
                   (static_cast<unsigned char>(name[at + 2]) & 0xC0) == 0x80) {
          const unsigned group = (byte & 0x0Fu) << 6 | (next & 0x3Fu);
          if ((caseless_three_byte_groups[group / 64] >> (group % 64) & 1) != 0) {
            std::memcpy(out, name + at, 3);
            out += 3;
            at += 3;
            continue;
          }
        }
      }
    }
    const Decoded decoded = fold_by_decoding(name, length, at, out, enough);
    out = decoded.out;
    if (decoded.taken == 0) break;
    at += decoded.taken;
  }
  return static_cast<std::size_t>(out - form);
}

}  // namespace

std::size_t write_folded_form(const char* name, std::size_t length, std::size_t wanted, unsigned char* form,
                              std::size_t word_room) {
  return fold<false>(name, length, wanted, form, word_room);
}

std::size_t write_padded_folded_form(const char* name, std::size_t length, std::size_t wanted, unsigned char* form,
                                     std::size_t word_room) {
  return fold<true>(name, length, wanted, form, word_room);
}

std::size_t write_padded_folded_key(const char* name, std::size_t length, unsigned char* form) {
  return fold<true>(name, length, folded_key_size, form, folded_key_room - folded_key_size);
}
