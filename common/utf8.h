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

// The character of four bytes that starts at `offset`, or {0, 0} when the
// bytes there are not UTF-8 (utf8_char_at has read the shorter forms).
Utf8Char utf8_char_past_bmp_at(std::string_view text, std::size_t offset);

// The character that starts at `offset` (which must be inside `text`).
// Inline up to three bytes (ASCII, Latin, Greek, Cyrillic, CJK): the sort
// reads every name of a folder through this.
inline Utf8Char utf8_char_at(std::string_view text, std::size_t offset) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[offset + i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return {lead, 1};
  const std::size_t left = text.size() - offset;
  const auto continues = [&](std::size_t i) { return (byte(i) & 0xC0) == 0x80; };
  if (lead >= 0xC2 && lead <= 0xDF) {
    if (left < 2 || !continues(1)) return {0, 0};
    return {(lead & 0x1Fu) << 6 | (byte(1) & 0x3Fu), 2};
  }
  if (lead >= 0xE0 && lead <= 0xEF) {
    if (left < 3 || !continues(1) || !continues(2)) return {0, 0};
    const std::uint32_t code_point = (lead & 0x0Fu) << 12 | (byte(1) & 0x3Fu) << 6 | (byte(2) & 0x3Fu);
    // Not a longer form of a shorter character, nor a surrogate.
    if (code_point < 0x800 || (code_point >= 0xD800 && code_point <= 0xDFFF)) return {0, 0};
    return {code_point, 3};
  }
  return utf8_char_past_bmp_at(text, offset);
}
