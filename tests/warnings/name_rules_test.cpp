#include "name_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// What the compiler showed for each of these names (tests/compiler/check_warnings.py
// runs it on most of them): the first character it trips on, if any.
TEST(CheckAssetName, FindsTheFirstCharacterTheCompilerRejects) {
  struct Case {
    std::string name;
    NameFault fault;
    std::size_t offset;
    std::size_t length;
    std::uint32_t code_point;
  };
  const Case cases[] = {
      // Accepted: embed_ makes even the empty name and a leading digit an identifier.
      {"hero", NameFault::none, 4, 0, 0},
      {"", NameFault::none, 0, 0, 0},
      {"tile_2", NameFault::none, 6, 0, 0},
      {"2up", NameFault::none, 3, 0, 0},
      {"coin$", NameFault::none, 5, 0, 0},
      {"_", NameFault::none, 1, 0, 0},
      {"h\xC3\xA9ro", NameFault::none, 5, 0, 0},               // héro
      {"\xE6\x97\xA5\xE6\x9C\xAC", NameFault::none, 6, 0, 0},  // 日本
      {"e\xCC\x81", NameFault::none, 3, 0, 0},                 // e and a combining acute
      {"a\xC2\xB5", NameFault::none, 3, 0, 0},                 // µ, a letter amid Latin-1 symbols
      {"a\xE2\x80\xBF", NameFault::none, 4, 0, 0},             // U+203F, a connector
      {"a\xE2\x85\xA0", NameFault::none, 4, 0, 0},             // U+2160, Roman numeral one
      {"a\xEF\xBC\xBF", NameFault::none, 4, 0, 0},             // U+FF3F, fullwidth low line
      {"a\xEF\xB8\x8F", NameFault::none, 4, 0, 0},             // U+FE0F, a variation selector
      // ASCII that is not a letter, digit, '_' or '$'.
      {"my sprite", NameFault::not_in_identifier, 2, 1, ' '},
      {"big-tile", NameFault::not_in_identifier, 3, 1, '-'},
      {"hero.v2", NameFault::not_in_identifier, 4, 1, '.'},
      {"50%off", NameFault::not_in_identifier, 2, 1, '%'},
      {"hero's", NameFault::not_in_identifier, 4, 1, '\''},
      {"a,b", NameFault::not_in_identifier, 1, 1, ','},
      {"tab\there", NameFault::not_in_identifier, 3, 1, '\t'},
      {"del\x7F", NameFault::not_in_identifier, 3, 1, 0x7F},
      {"@", NameFault::not_in_identifier, 0, 1, '@'},
      // The first fault counts, whatever follows.
      {"a b\"c", NameFault::not_in_identifier, 1, 1, ' '},
      // These break the quoted path and key as well.
      {"say\"hi\"", NameFault::breaks_quotes, 3, 1, '"'},
      {"back\\slash", NameFault::breaks_quotes, 4, 1, '\\'},
      {"two\nlines", NameFault::breaks_quotes, 3, 1, '\n'},
      {"cr\r", NameFault::breaks_quotes, 2, 1, '\r'},
      // Non-ASCII symbols, spaces and format characters.
      {"5\xE2\x82\xAC", NameFault::not_in_identifier, 1, 3, 0x20AC},     // €
      {"done\xE2\x9C\x93", NameFault::not_in_identifier, 4, 3, 0x2713},  // ✓
      {"boss\xE2\x84\xA2", NameFault::not_in_identifier, 4, 3, 0x2122},  // ™
      {"a\xC2\xA0_", NameFault::not_in_identifier, 1, 2, 0xA0},          // no-break space
      {"a\xC2\xB7_", NameFault::not_in_identifier, 1, 2, 0xB7},          // middle dot
      {"a\xC2\x85", NameFault::not_in_identifier, 1, 2, 0x85},           // a C1 control
      {"a\xE2\x80\x8D_", NameFault::not_in_identifier, 1, 3, 0x200D},    // zero-width joiner
      {"a\xE2\x80\xA8_", NameFault::not_in_identifier, 1, 3, 0x2028},    // line separator
      {"a\xEF\xBB\xBF", NameFault::not_in_identifier, 1, 3, 0xFEFF},     // byte-order mark
      {"a\xE3\x80\x80", NameFault::not_in_identifier, 1, 3, 0x3000},     // ideographic space
      {"a\xE3\x88\xB1", NameFault::not_in_identifier, 1, 3, 0x3231},     // parenthesized ideograph stock
      {"a\xE2\xBA\x80", NameFault::not_in_identifier, 1, 3, 0x2E80},     // a CJK radical
      {"a\xEE\x80\x80", NameFault::not_in_identifier, 1, 3, 0xE000},     // private use
      {"a\xEF\xBF\xBD", NameFault::not_in_identifier, 1, 3, 0xFFFD},     // replacement character
      // Past U+FFFF nothing is taken, not even a letter.
      {"\xF0\x9F\x98\x80", NameFault::not_in_identifier, 0, 4, 0x1F600},   // 😀
      {"a\xF0\x9D\x90\x80", NameFault::not_in_identifier, 1, 4, 0x1D400},  // bold capital A
      // Bytes that are not UTF-8: the first bad byte is the fault.
      {"h\xE9ro", NameFault::not_utf8, 1, 1, 0},            // Latin-1 é
      {"a\x80", NameFault::not_utf8, 1, 1, 0},              // a lone continuation byte
      {"a\xC0\xAF", NameFault::not_utf8, 1, 1, 0},          // an overlong '/'
      {"a\xED\xA0\x80", NameFault::not_utf8, 1, 1, 0},      // an encoded surrogate
      {"a\xF4\x90\x80\x80", NameFault::not_utf8, 1, 1, 0},  // past U+10FFFF
      {"a\xE2\x82", NameFault::not_utf8, 1, 1, 0},          // cut short at the end
      {"a\xFF", NameFault::not_utf8, 1, 1, 0},
  };
  for (const Case& c : cases) {
    const NameCheck check = check_asset_name(c.name);
    EXPECT_EQ(check.fault, c.fault) << c.name;
    EXPECT_EQ(check.offset, c.offset) << c.name;
    EXPECT_EQ(check.length, c.length) << c.name;
    EXPECT_EQ(check.code_point, c.code_point) << c.name;
  }
}

// The edges of the symbol table: each listed run is refused to its last
// code point and the neighbours outside it are taken.
TEST(MayBeInName, SymbolRunsEndExactly) {
  struct Case {
    std::uint32_t code_point;
    bool taken;
  };
  const Case cases[] = {
      {'a', true},     {'Z', true},     {'0', true},     {'_', true},     {'$', true},      {'-', false},
      {0x7F, false},   {0x80, false},   {0xA9, false},   {0xAA, true},    {0xAB, false},    {0xBF, false},
      {0xC0, true},    {0xD7, false},   {0xF7, false},   {0xFF, true},    {0x1FFC, true},   {0x2000, false},
      {0x203E, false}, {0x203F, true},  {0x2BFF, false}, {0x2C00, true},  {0x3004, false},  {0x3005, true},
      {0xD7A3, true},  {0xE000, false}, {0xF8FF, false}, {0xF900, true},  {0xFEFC, true},   {0xFEFF, false},
      {0xFF0F, false}, {0xFF10, true},  {0xFFDC, true},  {0xFFFF, false}, {0x10000, false},
  };
  for (const Case& c : cases) EXPECT_EQ(may_be_in_name(c.code_point), c.taken) << std::hex << c.code_point;
}

}  // namespace
