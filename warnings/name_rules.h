// Which asset names the ActionScript compiler takes in the class text: NAME
// stands in the field embed_NAME, the key "NAME" and the path "data/NAME.png".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

enum class NameFault {
  none,
  not_in_identifier,  // a character the compiler does not take in embed_NAME
  breaks_quotes,      // '"', '\' or a line break: the quoted path and key break too
  not_utf8,           // a byte that is not UTF-8 text
};

// The first fault of a name, if any, and where it is.
struct NameCheck {
  NameFault fault;
  std::size_t offset;        // of the offending character or byte
  std::size_t length;        // its bytes
  std::uint32_t code_point;  // the character, unless the fault is not_utf8
};

NameCheck check_asset_name(std::string_view name);

// Whether the compiler takes `code_point` after "embed_": ASCII letters,
// digits, '_' and '$', and most non-ASCII letters, marks and digits.
bool may_be_in_name(std::uint32_t code_point);
