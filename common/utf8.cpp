#include "utf8.h"

Utf8Char utf8_char_past_bmp_at(std::string_view text, std::size_t offset) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[offset + i]); };
  const unsigned char lead = byte(0);
  if (lead < 0xF0 || lead > 0xF4 || text.size() - offset < 4) return {0, 0};
  std::uint32_t code_point = lead & 0x07u;
  for (std::size_t i = 1; i < 4; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return {0, 0};
    code_point = (code_point << 6) | (byte(i) & 0x3Fu);
  }
  // Not a longer form of a shorter character, nor past Unicode's end.
  if (code_point < 0x10000 || code_point > 0x10FFFF) return {0, 0};
  return {code_point, 4};
}
