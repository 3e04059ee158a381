// Writing characters of the Basic Multilingual Plane as UTF-8 in tests.
#pragma once

#include <string>

// The bytes of a code point below 0x10000 as UTF-8 would write it, a
// surrogate too (which makes three bytes that are not UTF-8).
inline std::string bmp_bytes(unsigned code_point) {
  std::string bytes;
  if (code_point < 0x80) {
    bytes += static_cast<char>(code_point);
  } else if (code_point < 0x800) {
    bytes += static_cast<char>(0xC0 | code_point >> 6);
    bytes += static_cast<char>(0x80 | (code_point & 0x3F));
  } else {
    bytes += static_cast<char>(0xE0 | code_point >> 12);
    bytes += static_cast<char>(0x80 | (code_point >> 6 & 0x3F));
    bytes += static_cast<char>(0x80 | (code_point & 0x3F));
  }
  return bytes;
}
