#include "ntfs_fold.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "ascii_case.h"
#include "byte_words.h"
#include "upcase_table.h"

namespace {

constexpr std::size_t word_size = 8;
// The key's bytes and eight more that a word of ASCII may write past them.
constexpr std::size_t folded_key_room = folded_key_size + word_size;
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
  UnitReader reader{name, length, at};
  const std::uint16_t unit = upcase_unit(next_unit(&reader));
  if (unit == 0) return {0, out};
  out = put_unit(out, unit);
  if (reader.pending != 0) {
    // Never more than two bytes past `wanted`: the low surrogate waits.
    if (out >= enough) return {0, out};
    out = put_unit(out, upcase_unit(next_unit(&reader)));
  }
  return {reader.at - at, out};
}

// The fold of both entry points. A name that is `padded` is followed by a
// NUL and seven readable bytes more: the looks ahead need not check its
// length, for the NUL stops them as a byte that is not the one sought.
// Inline in each entry point, so that one with a fixed size folds with it.
// From byte `at` of the name, where a character begins, whose form begins
// at `out`. Given `word_room` bytes more that the form may hold past
// `wanted` (the key's room), eight bytes of ASCII go at once wherever they
// fit in those too.
template <bool padded>
[[gnu::always_inline]] inline std::size_t fold(const char* name, std::size_t length, std::size_t wanted,
                                               unsigned char* form, std::size_t word_room, std::size_t at,
                                               unsigned char* out) {
  unsigned char* const enough = form + wanted;
  unsigned char* const words_end = enough + word_room;  // where eight bytes at once must end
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
    if (byte >= 0xC0 && (padded || length - at >= 2)) {
      const unsigned next = static_cast<unsigned char>(name[at + 1]);
      const std::uint16_t form = (next & 0xC0) == 0x80 ? upcase_pair_form(byte, next) : 0;
      if (form != 0) {
        if (byte < 0xE0) {
          out[0] = static_cast<unsigned char>(form);
          out[1] = static_cast<unsigned char>(form >> 8);
          out += 2;
          at += 2;
          continue;
        }
        if ((padded || length - at >= 3) && (static_cast<unsigned char>(name[at + 2]) & 0xC0) == 0x80) {
          std::memcpy(out, name + at, 3);
          out += 3;
          at += 3;
          continue;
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

#if defined(__SSE2__)
// From byte 16 - n on, a mask of 16 bytes that keeps the first n.
alignas(16) constexpr unsigned char first_bytes_kept[2 * folded_key_size] = {
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
#endif

// The key's two words from its bytes.
FoldedKey key_words(const unsigned char* key) {
  return {load_big_endian_word(reinterpret_cast<const char*>(key)),
          load_big_endian_word(reinterpret_cast<const char*>(key + word_size))};
}

// The key by the fold above from byte `at` of the name on, where a
// character begins, whose key bytes before it are in the words `first` and
// `second` (the first byte lowest), NULs past the form's end: for a name
// the quick way below cannot take past there. The quick way's last call,
// so that it keeps no frame of its own: the words come in registers.
[[gnu::noinline]] FoldedKey folded_key_by_fold(const char* name, std::size_t length, std::size_t at,
                                               std::uint64_t first, std::uint64_t second) {
  unsigned char key[folded_key_room];
  store_little_endian_word(key, first);
  store_little_endian_word(key + word_size, second);
  const std::size_t size = fold<true>(name, length, folded_key_size, key, folded_key_room - folded_key_size, at, key + at);
  if (size < folded_key_size) std::memset(key + size, 0, folded_key_size - size);
  return key_words(key);
}

}  // namespace

std::size_t write_folded_form(const char* name, std::size_t length, std::size_t wanted, unsigned char* form) {
  return fold<false>(name, length, wanted, form, 0, 0, form);
}

std::size_t write_padded_folded_form(const char* name, std::size_t length, std::size_t wanted, unsigned char* form) {
  return fold<true>(name, length, wanted, form, 0, 0, form);
}

FoldedKey folded_key(const char* name, std::size_t length) {
  // Room past the key's bytes for the pair a lead at byte 15 writes.
  unsigned char key[folded_key_room];
  // The first 16 bytes read as two words (NULs pad a shorter name to them),
  // ASCII upper-cased in place. A character of two bytes whose upper case
  // takes two bytes, and one of three bytes without case, keep the name's
  // length: while only these come, the form's bytes lie where the name's do,
  // and each such character costs one look in a table, or none, with no
  // loop over the bytes between.
  // Bytes past the name's NUL may be another name's: they are dropped.
#if defined(__SSE2__)
  // The 16 bytes at once, a name shorter than the key cut to its length.
  __m128i bytes;
  if (length >= folded_key_size) {
    bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(name));
  } else {
    const __m128i loaded = length >= word_size ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(name))
                                               : _mm_loadl_epi64(reinterpret_cast<const __m128i*>(name));
    bytes = _mm_and_si128(
        loaded, _mm_loadu_si128(reinterpret_cast<const __m128i*>(first_bytes_kept + folded_key_size - length)));
  }
  _mm_storeu_si128(reinterpret_cast<__m128i*>(key), upper_ascii_bytes(bytes));
  const unsigned high = static_cast<unsigned>(_mm_movemask_epi8(bytes));
  if (high == 0) return key_words(key);
  // Bits 6 and 5 of every byte moved up to its top bit (a shift of 16-bit
  // lanes moves no bit across a byte's top): leads (11xxxxxx), and those
  // of them from 0xE0 on, which call for two continuation bytes.
  const __m128i lead_bytes = _mm_and_si128(bytes, _mm_slli_epi16(bytes, 1));
  const unsigned leads = static_cast<unsigned>(_mm_movemask_epi8(lead_bytes));
  const unsigned long_leads =
      static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(lead_bytes, _mm_slli_epi16(bytes, 2))));
#else
  std::uint64_t first = load_little_endian_word(name);
  std::uint64_t second = length >= word_size ? load_little_endian_word(name + word_size) : 0;
  if (length < word_size) {
    first &= (std::uint64_t{1} << (8 * length)) - 1;
  } else if (length < 2 * word_size) {
    second &= (std::uint64_t{1} << (8 * (length - word_size))) - 1;
  }
  store_little_endian_word(key, ascii_upper_word(first));
  store_little_endian_word(key + word_size, ascii_upper_word(second));
  const std::uint64_t high_first = first & (0x80 * ones), high_second = second & (0x80 * ones);
  if ((high_first | high_second) == 0) return key_words(key);
  // Bytes of 0x80 and above, leads (11xxxxxx) and those of them from 0xE0
  // on, which call for two continuation bytes: bit i for byte i.
  const auto high = static_cast<unsigned>(high_byte_bits(high_first) | high_byte_bits(high_second) << 8);
  const auto leads =
      static_cast<unsigned>(high_byte_bits(high_first & first << 1) | high_byte_bits(high_second & second << 1) << 8);
  const auto long_leads = static_cast<unsigned>(high_byte_bits(high_first & first << 1 & first << 2) |
                                                high_byte_bits(high_second & second << 1 & second << 2) << 8);
#endif
  // The continuation bytes the leads call for. The rest of the bytes of
  // 0x80 and above are continuation bytes, and each of these two sets less
  // the other is misplaced: a continuation byte alone, or a lead cut short,
  // which the fold takes from the start; or continuation bytes past byte 15
  // (bits 16 and 17), of a character the key ends in.
  const unsigned continued = leads << 1 | long_leads << 2;
  const unsigned misplaced = high ^ leads ^ continued;
  if ((misplaced & 0xFFFFu) != 0) return folded_key_by_fold(name, length, 0, 0, 0);
  // Every lead is followed by the continuation bytes it calls for, and
  // there is one at least (a byte of 0x80 and above that is no lead is
  // called for): a character that gives a longer form or none is the
  // fold's to take.
  unsigned rest = leads;
  do {
    const std::size_t at = static_cast<unsigned>(__builtin_ctz(rest));
    // Byte `at` is the name's, so the byte after it may be read.
    const std::uint16_t form =
        upcase_pair_form(static_cast<unsigned char>(name[at]), static_cast<unsigned char>(name[at + 1]));
    if (form == 0) {
      return folded_key_by_fold(name, length, at, load_little_endian_word(reinterpret_cast<const char*>(key)),
                                load_little_endian_word(reinterpret_cast<const char*>(key + word_size)));
    }
    const std::uint16_t in_order = little_endian_machine ? form : static_cast<std::uint16_t>(form << 8 | form >> 8);
    std::memcpy(key + at, &in_order, sizeof in_order);
    rest &= rest - 1;
  } while (rest != 0);
  const auto continues = [](char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; };
  if (misplaced > 0xFFFFu &&
      ((misplaced >> 16 & 1 && !continues(name[16])) || (misplaced >> 17 & 1 && !continues(name[17])))) {
    return folded_key_by_fold(name, length, 0, 0, 0);
  }
  return key_words(key);
}
