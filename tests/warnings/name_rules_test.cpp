#include "name_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr unsigned none = 0;
constexpr unsigned flex = flex_compiler;
constexpr unsigned both = both_compilers;

// What the compilers showed for each of these names (tests/compiler/check_warnings.py
// runs them on most of them): the character they trip on, if any, and which
// of them reject the class.
TEST(CheckAssetName, FindsTheCharacterTheCompilersReject) {
  struct Case {
    std::string name;
    NameFault fault;
    std::size_t offset;
    std::size_t length;
    std::uint32_t code_point;
    unsigned rejected_by;
  };
  const Case cases[] = {
      // Accepted: embed_ makes even the empty name and a leading digit an identifier.
      {"hero", NameFault::none, 4, 0, 0, none},
      {"", NameFault::none, 0, 0, 0, none},
      {"tile_2", NameFault::none, 6, 0, 0, none},
      {"2up", NameFault::none, 3, 0, 0, none},
      {"coin$", NameFault::none, 5, 0, 0, none},
      {"_", NameFault::none, 1, 0, 0, none},
      {"h\xC3\xA9ro", NameFault::none, 5, 0, 0, none},               // héro
      {"\xE6\x97\xA5\xE6\x9C\xAC", NameFault::none, 6, 0, 0, none},  // 日本
      {"e\xCC\x81", NameFault::none, 3, 0, 0, none},                 // e and a combining acute
      {"a\xC2\xB5", NameFault::none, 3, 0, 0, none},                 // µ, a letter amid Latin-1 symbols
      {"a\xE2\x80\xBF", NameFault::none, 4, 0, 0, none},             // U+203F, a connector
      {"a\xE2\x85\xA0", NameFault::none, 4, 0, 0, none},             // U+2160, Roman numeral one
      {"a\xEF\xBC\xBF", NameFault::none, 4, 0, 0, none},             // U+FF3F, fullwidth low line
      {"a\xEF\xB8\x8F", NameFault::none, 4, 0, 0, none},             // U+FE0F, a variation selector
      // ASCII that is not a letter, digit, '_' or '$'.
      {"my sprite", NameFault::not_in_identifier, 2, 1, ' ', both},
      {"big-tile", NameFault::not_in_identifier, 3, 1, '-', both},
      {"hero.v2", NameFault::not_in_identifier, 4, 1, '.', both},
      {"50%off", NameFault::not_in_identifier, 2, 1, '%', both},
      {"hero's", NameFault::not_in_identifier, 4, 1, '\'', both},
      {"a,b", NameFault::not_in_identifier, 1, 1, ',', both},
      {"tab\there", NameFault::not_in_identifier, 3, 1, '\t', both},
      {"del\x7Fx", NameFault::not_in_identifier, 3, 1, 0x7F, flex},  // a control Java ignores in names
      {"a\x01" "b", NameFault::not_in_identifier, 1, 1, 0x01, flex},
      {"@", NameFault::not_in_identifier, 0, 1, '@', both},
      // The first fault counts, whatever follows.
      {"a b\"c", NameFault::not_in_identifier, 1, 1, ' ', both},
      // These break the quoted path and key as well.
      {"say\"hi\"", NameFault::breaks_quotes, 3, 1, '"', both},
      {"back\\slash", NameFault::breaks_quotes, 4, 1, '\\', both},
      {"two\nlines", NameFault::breaks_quotes, 3, 1, '\n', both},
      {"cr\r", NameFault::breaks_quotes, 2, 1, '\r', both},
      // Non-ASCII symbols, spaces and format characters.
      {"5\xE2\x82\xAC", NameFault::not_in_identifier, 1, 3, 0x20AC, flex},     // €
      {"done\xE2\x9C\x93", NameFault::not_in_identifier, 4, 3, 0x2713, both},  // ✓
      {"boss\xE2\x84\xA2", NameFault::not_in_identifier, 4, 3, 0x2122, both},  // ™
      {"a\xC2\xA0_", NameFault::not_in_identifier, 1, 2, 0xA0, both},          // no-break space
      {"a\xC2\xB7_", NameFault::not_in_identifier, 1, 2, 0xB7, both},          // middle dot
      {"a\xC2\x85_", NameFault::not_in_identifier, 1, 2, 0x85, flex},          // a C1 control
      {"a\xE2\x80\x8D_", NameFault::not_in_identifier, 1, 3, 0x200D, flex},    // zero-width joiner
      {"a\xE2\x80\xA8_", NameFault::not_in_identifier, 1, 3, 0x2028, both},    // line separator
      {"a\xEF\xBB\xBF_", NameFault::not_in_identifier, 1, 3, 0xFEFF, flex},    // byte-order mark
      {"a\xE3\x80\x80_", NameFault::not_in_identifier, 1, 3, 0x3000, both},    // ideographic space
      {"a\xE3\x88\xB1", NameFault::not_in_identifier, 1, 3, 0x3231, both},     // parenthesized ideograph stock
      {"a\xE2\xBA\x80", NameFault::not_in_identifier, 1, 3, 0x2E80, both},     // a CJK radical
      {"a\xEE\x80\x80", NameFault::not_in_identifier, 1, 3, 0xE000, both},     // private use
      {"a\xEF\xBF\xBD", NameFault::not_in_identifier, 1, 3, 0xFFFD, both},     // replacement character
      {"a\xE3\x83\xBB", NameFault::not_in_identifier, 1, 3, 0x30FB, both},     // katakana middle dot
      {"a\xCD\xB8", NameFault::not_in_identifier, 1, 2, 0x378, both},          // unassigned
      {"a\xE0\xA1\xB0", NameFault::not_in_identifier, 1, 3, 0x870, both},     // a letter new in Unicode 14
      {"a\xE0\xA2\xBE", NameFault::none, 4, 0, 0, none},                      // a letter new in Unicode 13
      {"a\xC2\xA3\xE2\x82\xBF", NameFault::not_in_identifier, 1, 2, 0xA3, flex},  // £ ₿: currency signs
      {"a\xC2\xAD_", NameFault::not_in_identifier, 1, 2, 0xAD, flex},          // soft hyphen
      // Past U+FFFF the Flex SDK takes nothing, not even a letter.
      {"\xF0\x9F\x98\x80", NameFault::not_in_identifier, 0, 4, 0x1F600, both},   // 😀
      {"a\xF0\x9D\x90\x80", NameFault::not_in_identifier, 1, 4, 0x1D400, flex},  // bold capital A
      {"\xF0\xA0\x80\x80", NameFault::not_in_identifier, 0, 4, 0x20000, flex},   // a CJK ideograph
      // A character both reject is the fault, even after one that only one rejects.
      {"5\xE2\x82\xAC b", NameFault::not_in_identifier, 4, 1, ' ', both},
      {"5\xE2\x82\xAC\xE2\x80\x8D", NameFault::not_in_identifier, 1, 3, 0x20AC, flex},
      // Bytes that are not UTF-8: the first bad byte is the fault.
      {"h\xE9ro", NameFault::not_utf8, 1, 1, 0, both},            // Latin-1 é
      {"a\x80", NameFault::not_utf8, 1, 1, 0, both},              // a lone continuation byte
      {"a\xC0\xAF", NameFault::not_utf8, 1, 1, 0, both},          // an overlong '/'
      {"a\xED\xA0\x80", NameFault::not_utf8, 1, 1, 0, both},      // an encoded surrogate
      {"a\xF4\x90\x80\x80", NameFault::not_utf8, 1, 1, 0, both},  // past U+10FFFF
      {"a\xE2\x82", NameFault::not_utf8, 1, 1, 0, both},          // cut short at the end
      {"a\xFF", NameFault::not_utf8, 1, 1, 0, both},
  };
  for (const Case& c : cases) {
    const NameCheck check = check_asset_name(c.name);
    EXPECT_EQ(check.fault, c.fault) << c.name;
    EXPECT_EQ(check.offset, c.offset) << c.name;
    EXPECT_EQ(check.length, c.length) << c.name;
    EXPECT_EQ(check.code_point, c.code_point) << c.name;
    EXPECT_EQ(check.rejected_by, c.rejected_by) << c.name;
  }
}

// A run at the end of the name of what a compiler reads as white space ends
// the field there, and the class compiles with the shorter field (as the
// SWFs of both compilers show); anywhere else it is a fault.
TEST(CheckAssetName, EndsTheFieldBeforeWhiteSpaceAtTheEnd) {
  struct Case {
    std::string name;
    std::size_t flex_reads;
    std::size_t royale_reads;
    std::size_t fault_offset;  // the name's size for none
    unsigned rejected_by;
  };
  const unsigned royale = royale_compiler;
  const Case cases[] = {
      {"hero\xC2\xA0", 4, 4, 6, none},                 // no-break space
      {"hero\xE3\x80\x80", 4, 4, 7, none},             // ideographic space
      {"hero ", 4, 4, 5, none},
      {"hero\t", 4, 4, 5, none},
      {"hero\f", 4, 4, 5, none},
      {"hero\xC2\xA0 \xE3\x80\x80\t", 4, 4, 11, none},  // several
      {"\xC2\xA0\xC2\xA0", 0, 0, 4, none},               // nothing else: the field embed_
      // mxmlc reads controls and format characters as white space, which
      // the Royale compiler takes in names.
      {"hero\xC2\xAD", 4, 6, 6, none},      // soft hyphen
      {"hero\xEF\xBB\xBF", 4, 7, 7, none},  // byte-order mark
      {"hero\xC2\x85", 4, 6, 6, none},      // next line, a C1 control
      {"hero\x01", 4, 5, 5, none},
      {"hero\xE2\x80\x8B", 4, 7, 7, none},  // zero-width space
      {"hero\xC2\xAD\xC2\xA0", 4, 6, 8, none},
      // The Royale compiler cannot end a quoted string in a line separator,
      // nor read U+000B at all.
      {"hero\xE2\x80\xA8", 4, 7, 4, royale},
      {"hero\xE2\x80\xA9", 4, 7, 4, royale},
      {"hero\x0B", 4, 5, 4, royale},
      // Not at the end.
      {"a\xC2\xA0" "b", 4, 4, 1, both},
      {"a b ", 3, 3, 1, both},
      {"hero\xC2\xA0$mp3", 10, 10, 4, both},  // the field of a sound named like a picture
      {"hero\xC2\xADx", 7, 7, 4, flex},
      // Another fault stays one.
      {"5\xE2\x82\xAC\xC2\xA0", 4, 4, 1, flex},  // a euro sign, which mxmlc rejects
      {"a\" ", 3, 3, 1, both},
      {"\xE9 ", 2, 2, 0, both},
  };
  for (const Case& c : cases) {
    const NameCheck check = check_asset_name(c.name);
    EXPECT_EQ(check.read_length[compiler_index(flex_compiler)], c.flex_reads) << c.name;
    EXPECT_EQ(check.read_length[compiler_index(royale_compiler)], c.royale_reads) << c.name;
    EXPECT_EQ(check.offset, c.fault_offset) << c.name;
    EXPECT_EQ(check.rejected_by, c.rejected_by) << c.name;
  }
}

// Eight bytes at once read as one at a time: every byte, at every place of
// a word, among bytes that are taken and bytes that are not.
TEST(AsciiBytesTakenByBoth, ReadsEachByteAsAsciiTakenByBoth) {
  std::size_t taken = 0;
  for (unsigned byte = 0; byte < 0x80; ++byte) taken += ascii_taken_by_both(static_cast<unsigned char>(byte));
  EXPECT_EQ(taken, 26u + 26 + 10 + 2);
  for (std::uint64_t around : {std::uint64_t{0x4141414141414141u}, std::uint64_t{0x2D2D2D2D2D2D2D2Du},
                               std::uint64_t{0xC3C3C3C3C3C3C3C3u}, std::uint64_t{0}}) {
    for (unsigned place = 0; place < 8; ++place) {
      for (unsigned byte = 0; byte < 0x100; ++byte) {
        const std::uint64_t word =
            (around & ~(std::uint64_t{0xFF} << (8 * place))) | std::uint64_t{byte} << (8 * place);
        const bool expected = byte >= 0x80 || ascii_taken_by_both(static_cast<unsigned char>(byte));
        EXPECT_EQ((ascii_bytes_taken_by_both(word) >> (8 * place + 7) & 1) != 0, expected) << byte << " at " << place;
      }
    }
  }
}

// Edges of the generated runs, against what Java 17 says of each character.
TEST(CompilersTaking, RunsEndExactly) {
  struct Case {
    std::uint32_t code_point;
    unsigned taken_by;
  };
  const unsigned royale = royale_compiler;
  const Case cases[] = {
      {0x00, royale}, {0x08, royale}, {0x09, none}, {0x0D, none}, {0x0E, royale}, {0x1B, royale},
      {0x1C, none},   {'#', none},    {'$', both},  {'0', both},  {'9', both},    {':', none},
      {'A', both},    {'_', both},    {'`', none},  {'z', both},  {0x7F, royale}, {0x9F, royale},
      {0xA0, none},   {0xA2, royale}, {0xAA, both}, {0xB7, none}, {0xD7, none},   {0xFF, both},
      {0x2160, both}, {0x203F, both}, {0x20DD, none}, {0x20E1, both}, {0x30FB, none}, {0x30FC, both},
      {0xD7A3, both}, {0xD800, none}, {0xE000, none}, {0xFE0F, both}, {0xFEFF, royale}, {0xFFFF, none},
      {0x10000, royale}, {0x1F600, none}, {0xE0001, royale}, {0xE0100, royale}, {0x10FFFF, none},
  };
  for (const Case& c : cases) EXPECT_EQ(compilers_taking(c.code_point), c.taken_by) << std::hex << c.code_point;
}

TEST(CompilersReadingSpace, RunsEndExactly) {
  struct Case {
    std::uint32_t code_point;
    unsigned read_by;
  };
  const Case cases[] = {
      {0x00, none},   {0x01, flex},   {0x08, flex},   {0x09, both},   {0x0A, none},   {0x0B, flex},
      {0x0C, both},   {0x0D, none},   {0x0E, flex},   {0x1F, flex},   {' ', both},    {'!', none},
      {'a', none},    {0x7E, none},   {0x7F, flex},   {0x9F, flex},   {0xA0, both},   {0xA1, none},
      {0xAD, flex},   {0xAE, none},   {0x600, flex},  {0x605, flex},  {0x606, none},  {0x1680, both},
      {0x180E, flex}, {0x2000, both}, {0x200A, both}, {0x200B, flex}, {0x200F, flex}, {0x2010, none},
      {0x2028, flex}, {0x2029, flex}, {0x202F, both}, {0x205F, both}, {0x2064, flex}, {0x2065, none},
      {0x3000, both}, {0xFEFF, flex}, {0xFFFB, flex}, {0xFFFC, none}, {0x110BD, none}, {0xE0001, none},
  };
  for (const Case& c : cases) EXPECT_EQ(compilers_reading_space(c.code_point), c.read_by) << std::hex << c.code_point;
}

}  // namespace
