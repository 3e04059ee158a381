// Which asset names the ActionScript compilers take in the class text: NAME
// stands in the field embed_NAME, the key "NAME" and the path "data/NAME.png".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "name_characters.h"

enum class NameFault {
  none,
  not_in_identifier,  // a character a compiler does not take in embed_NAME
  breaks_quotes,      // '"', '\' or a line break: the quoted path and key break too
  not_utf8,           // a byte that is not UTF-8 text
};

// The fault of a name, if any, and where it is: the first character that
// both compilers reject, else the first that one of them rejects. A run of
// characters that a compiler reads as white space is no fault for it at the
// end of the name: the field name ends before the run, and the class
// compiles with that shorter field.
struct NameCheck {
  NameFault fault;
  std::size_t offset;        // of the offending character or byte
  std::size_t length;        // its bytes
  std::uint32_t code_point;  // the character, unless the fault is not_utf8
  unsigned rejected_by;      // the compilers (CompilerFlag) that reject the class for the name
  // The bytes of the name that each compiler reads into the field, by
  // compiler_index: the whole name, but for such a run at its end. Both are
  // the whole name when the fault is breaks_quotes or not_utf8.
  std::size_t read_length[2];
};

// Where a compiler's entry is in NameCheck::read_length.
inline std::size_t compiler_index(unsigned compiler) { return compiler == flex_compiler ? 0 : 1; }

// The compilers that end the field early, before the name's end.
inline unsigned compilers_ending_early(const NameCheck& check, std::string_view name) {
  return (check.read_length[0] < name.size() ? flex_compiler : 0u) |
         (check.read_length[1] < name.size() ? royale_compiler : 0u);
}

// `name` is the field name's part after "embed_".
NameCheck check_asset_name(std::string_view name);

// The compilers (CompilerFlag) that take `code_point` after "embed_".
unsigned compilers_taking(std::uint32_t code_point);

// The compilers (CompilerFlag) that read `code_point` as white space in the
// class text: it ends a field name, and a quoted string holds it.
unsigned compilers_reading_space(std::uint32_t code_point);

// Whether both compilers take `byte`, below 0x80, as it is in a name: a
// letter, a digit, '_' or '$'. With no branch, so that a loop over many
// bytes runs many at once.
constexpr bool ascii_taken_by_both(unsigned char byte) {
  unsigned taken = static_cast<unsigned char>(byte - '0') < 10 ? 1 : 0;
  taken |= static_cast<unsigned char>((byte | 0x20) - 'a') < 26 ? 1 : 0;
  taken |= byte == '_' ? 1 : 0;
  taken |= byte == '$' ? 1 : 0;
  return taken != 0;
}

// 0x80 in each byte of `word` that ascii_taken_by_both, and in each byte of
// 0x80 or above; 0 in the others. Eight bytes at once, for the pass over
// every name.
constexpr std::uint64_t ascii_bytes_taken_by_both(std::uint64_t word) {
  constexpr std::uint64_t ones = 0x0101010101010101u;
  const std::uint64_t low = word & (0x7F * ones);      // no carry can cross a byte below
  const std::uint64_t capital = word & (0x5F * ones);  // a-z made A-Z, and the top bit cleared
  const std::uint64_t letters = (capital + (0x80 - 'A') * ones) & ~(capital + (0x80 - 'Z' - 1) * ones);
  const std::uint64_t digits = (low + (0x80 - '0') * ones) & ~(low + (0x80 - '9' - 1) * ones);
  const std::uint64_t underscores = ~((low ^ '_' * ones) + 0x7F * ones);
  const std::uint64_t dollars = ~((low ^ '$' * ones) + 0x7F * ones);
  return (letters | digits | underscores | dollars | word) & (0x80 * ones);
}

// Whether both compilers take `code_point`, 0x80 or above, in a field name
// and neither reads it as white space. A name whose characters are all
// such, or ASCII ones that ascii_taken_by_both, leaves check_asset_name
// nothing to find, even with "$mp3" after it.
bool taken_plainly(std::uint32_t code_point);
