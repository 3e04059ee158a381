// How NTFS reads a name to compare it: UTF-16 code units, each through its
// upper-case table. The order of a listing and the warning about names that
// are one file on NTFS both read names this way. A byte that is not part of
// UTF-8 (no NTFS name holds one) counts as the unit 0xDC00 plus the byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "utf8.h"

// Reads a name's UTF-16 units one at a time; 0 at its end.
struct UnitReader {
  const char* name;
  std::size_t length;
  std::size_t at = 0;
  std::uint16_t pending = 0;  // the low surrogate of a character past U+FFFF
};

inline std::uint16_t next_unit(UnitReader* reader) {
  if (reader->pending != 0) {
    std::uint16_t unit = reader->pending;
    reader->pending = 0;
    return unit;
  }
  if (reader->at >= reader->length) return 0;
  const Utf8Char c = utf8_char_at(std::string_view(reader->name, reader->length), reader->at);
  if (c.length == 0) return static_cast<std::uint16_t>(0xDC00 + static_cast<unsigned char>(reader->name[reader->at++]));
  reader->at += c.length;
  if (c.code_point < 0x10000) return static_cast<std::uint16_t>(c.code_point);
  reader->pending = static_cast<std::uint16_t>(0xDC00 + ((c.code_point - 0x10000) & 0x3FF));
  return static_cast<std::uint16_t>(0xD800 + ((c.code_point - 0x10000) >> 10));
}

// The bytes a unit takes in a folded form (below): as UTF-8 writes a code
// point of the unit's value, the first in the low bits, and how many.
inline std::uint32_t folded_unit_bytes(std::uint16_t unit) {
  if (unit < 0x80) return unit;
  if (unit < 0x800) return (0xC0u | unit >> 6) | (0x80u | (unit & 0x3F)) << 8;
  return (0xE0u | unit >> 12) | (0x80u | (unit >> 6 & 0x3F)) << 8 | (0x80u | (unit & 0x3F)) << 16;
}

inline std::size_t folded_unit_length(std::uint16_t unit) { return unit < 0x80 ? 1 : unit < 0x800 ? 2 : 3; }

// A name's folded form: its units, each through the upper-case table,
// written as UTF-8 writes a code point of that value (a surrogate takes
// three bytes). Its bytes sort as the folded units do, two names are one
// file on NTFS exactly when their forms are equal, and the form of a name in
// ASCII is its bytes with a-z made A-Z.
// Writes the form into `form` until at least `wanted` bytes are written or
// the name ends (up to two bytes past `wanted`), and returns its size. The
// whole form of a name takes at most three bytes per byte of the name.
std::size_t write_folded_form(const char* name, std::size_t length, std::size_t wanted, unsigned char* form);

// The same form, of a name followed by a NUL and then seven bytes more that
// may be read (a name kept with its padding): eight bytes of ASCII go at
// once up to the name's end too.
std::size_t write_padded_folded_form(const char* name, std::size_t length, std::size_t wanted, unsigned char* form);

// The first folded_key_size bytes of such a padded name's form, as the
// sort's keys hold them, NULs past the form's end: the bytes
// write_padded_folded_form gives with that many wanted, as two numbers
// that compare as the bytes do (the first byte highest), handed back in
// registers. The size is fixed, which makes this fold the quicker.
constexpr std::size_t folded_key_size = 16;
struct FoldedKey {
  std::uint64_t first, second;
};
FoldedKey folded_key(const char* name, std::size_t length);
