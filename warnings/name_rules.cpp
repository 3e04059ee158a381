#include "name_rules.h"

#include <algorithm>
#include <iterator>

#include "utf8.h"

namespace {

struct CodeRange {
  std::uint32_t first;
  std::uint32_t last;
};

// The compiler takes the Unicode letters, marks, digits and connectors of its
// Java runtime's Unicode version, in the Basic Multilingual Plane only. A full
// table would be hundreds of runs, and tied to one Unicode version, so this
// one lists only what the symbol, punctuation, space, format and private-use
// blocks hold that is none of those (tools/name_symbol_ranges.py prints it):
// a stray symbol there is caught, a rare one elsewhere is let through.
constexpr CodeRange symbols[] = {
    // Unicode 14.0.0
    {0x0080, 0x00A9}, {0x00AB, 0x00B4}, {0x00B6, 0x00B9}, {0x00BB, 0x00BF}, {0x00D7, 0x00D7},
    {0x00F7, 0x00F7}, {0x02C2, 0x02C5}, {0x02D2, 0x02DF}, {0x02E5, 0x02EB}, {0x02ED, 0x02ED},
    {0x02EF, 0x02FF}, {0x2000, 0x203E}, {0x2041, 0x2053}, {0x2055, 0x2070}, {0x2072, 0x207E},
    {0x2080, 0x208F}, {0x209D, 0x20CF}, {0x20DD, 0x20E0}, {0x20E2, 0x20E4}, {0x20F1, 0x2101},
    {0x2103, 0x2106}, {0x2108, 0x2109}, {0x2114, 0x2114}, {0x2116, 0x2118}, {0x211E, 0x2123},
    {0x2125, 0x2125}, {0x2127, 0x2127}, {0x2129, 0x2129}, {0x212E, 0x212E}, {0x213A, 0x213B},
    {0x2140, 0x2144}, {0x214A, 0x214D}, {0x214F, 0x215F}, {0x2189, 0x2BFF}, {0x2E00, 0x2E2E},
    {0x2E30, 0x3004}, {0x3008, 0x3020}, {0x3030, 0x3030}, {0x3036, 0x3037}, {0x303D, 0x303F},
    {0x31C0, 0x31EF}, {0x3200, 0x33FF}, {0x4DC0, 0x4DFF}, {0xA490, 0xA4CF}, {0xA700, 0xA716},
    {0xA720, 0xA721}, {0xE000, 0xF8FF}, {0xFE10, 0xFE1F}, {0xFE30, 0xFE32}, {0xFE35, 0xFE4C},
    {0xFE50, 0xFE6F}, {0xFEFF, 0xFF0F}, {0xFF1A, 0xFF20}, {0xFF3B, 0xFF3E}, {0xFF40, 0xFF40},
    {0xFF5B, 0xFF65}, {0xFFBF, 0xFFC1}, {0xFFC8, 0xFFC9}, {0xFFD0, 0xFFD1}, {0xFFD8, 0xFFD9},
    {0xFFDD, 0xFFFF},
};

bool is_symbol(std::uint32_t code_point) {
  const CodeRange* after = std::upper_bound(std::begin(symbols), std::end(symbols), code_point,
                                            [](std::uint32_t c, const CodeRange& r) { return c < r.first; });
  return after != std::begin(symbols) && code_point <= std::prev(after)->last;
}

constexpr bool is_ascii_name_char(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$';
}

// is_ascii_name_char by table, for the loop over every byte of every name.
struct AsciiNameTable {
  bool takes[256];
};

constexpr AsciiNameTable make_ascii_name_table() {
  AsciiNameTable table{};
  for (int c = 0; c < 128; ++c) table.takes[c] = is_ascii_name_char(static_cast<unsigned char>(c));
  return table;
}

constexpr AsciiNameTable ascii_name_table = make_ascii_name_table();

}  // namespace

bool may_be_in_name(std::uint32_t code_point) {
  if (code_point < 0x80) return is_ascii_name_char(static_cast<unsigned char>(code_point));
  // The compiler reads the two halves of a character past U+FFFF apart,
  // and neither half is a letter.
  return code_point <= 0xFFFF && !is_symbol(code_point);
}

NameCheck check_asset_name(std::string_view name) {
  for (std::size_t i = 0; i < name.size();) {
    if (ascii_name_table.takes[static_cast<unsigned char>(name[i])]) {
      ++i;  // the common case, without decoding
      continue;
    }
    const Utf8Char c = utf8_char_at(name, i);
    if (c.length == 0) return {NameFault::not_utf8, i, 1, 0};
    if (c.code_point == '"' || c.code_point == '\\' || c.code_point == '\n' || c.code_point == '\r') {
      return {NameFault::breaks_quotes, i, 1, c.code_point};
    }
    if (!may_be_in_name(c.code_point)) return {NameFault::not_in_identifier, i, c.length, c.code_point};
    i += c.length;
  }
  return {NameFault::none, name.size(), 0, 0};
}
