// Reading UTF-8 one character at a time, strictly: what the compiler takes
// as text is shortest-form UTF-8 with no surrogates and nothing past U+10FFFF.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

struct Utf8Char {
  std::uint32_t code_point;
  std::size_t length;  // bytes it takes; 0 when the bytes at the offset are not UTF-8
};

// The character that starts at `offset` (which must be inside `text`).
Utf8Char utf8_char_at(std::string_view text, std::size_t offset);
