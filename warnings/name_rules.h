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
// both compilers reject, else the first that one of them rejects.
struct NameCheck {
  NameFault fault;
  std::size_t offset;        // of the offending character or byte
  std::size_t length;        // its bytes
  std::uint32_t code_point;  // the character, unless the fault is not_utf8
  unsigned rejected_by;      // the compilers (CompilerFlag) that reject the class for the name
};

NameCheck check_asset_name(std::string_view name);

// The compilers (CompilerFlag) that take `code_point` after "embed_".
unsigned compilers_taking(std::uint32_t code_point);
