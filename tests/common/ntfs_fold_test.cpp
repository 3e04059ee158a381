#include "ntfs_fold.h"

#include <gtest/gtest.h>

#include <string>

#include "upcase_table.h"

namespace {

std::string folded(const std::string& name) {
  unsigned char form[3 * 64 + 3];
  const std::size_t size = write_folded_form(name.data(), name.size(), sizeof form - 2, form);
  return std::string(reinterpret_cast<const char*>(form), size);
}

// ASCII skips the table: the table must agree with it on every byte.
TEST(NtfsFold, AsciiIsUpperCasedAsTheTableDoes) {
  for (int byte = 1; byte < 0x80; ++byte) {
    const std::string name(1, static_cast<char>(byte));
    EXPECT_EQ(folded(name), std::string(1, static_cast<char>(upcase_unit(static_cast<std::uint16_t>(byte)))))
        << "byte " << byte;
  }
}

TEST(NtfsFold, MixedNamesFoldEveryCharacter) {
  struct Case {
    const char* name;
    const char* form;
  };
  const Case cases[] = {
      {"h\xc3\xa9ros_1.png", "H\xc3\x89ROS_1.PNG"},       // é, then ASCII again
      {"\xc3\xa4rger", "\xc3\x84RGER"},                   // ä first
      {"a\xf0\x9f\x98\x80z", "A\xed\xa0\xbd\xed\xb8\x80Z"},  // past U+FFFF: two surrogates
      {"x\xe9y", "X\xed\xb3\xa9Y"},                       // a byte that is not UTF-8: 0xDC00 + 0xE9
  };
  for (const Case& c : cases) EXPECT_EQ(folded(c.name), c.form) << c.name;
}

TEST(NtfsFold, StopsOnceItHasTheBytesWanted) {
  unsigned char form[8] = {};
  EXPECT_EQ(write_folded_form("abcdefgh", 8, 3, form), 3u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(form), 3), "ABC");
  // A character past U+FFFF that reaches the bytes wanted: its low surrogate
  // would pass them by more than two bytes.
  EXPECT_EQ(write_folded_form("ab\xf0\x9f\x98\x80", 6, 3, form), 5u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(form), 5), "AB\xed\xa0\xbd");
}

// With room for eight bytes of ASCII at once past the bytes wanted, the
// form is the same, only longer where the ASCII ran on.
TEST(NtfsFold, RoomForWordsGivesTheSameForm) {
  const std::string names[] = {"\xc3\x9c" "ber_h\xc3\xa9ros_1234.png", "a\xe2\xb1\xa5\xe2\xb1\xa5\xe2\xb1\xa5",
                               "abcdefghijklmnopqrstuvwxyz", "\xe6\xb0\xb4_water_1234.png", "x\xe9yzzzzzzzzzzzz"};
  for (const std::string& name : names) {
    for (std::size_t wanted = 0; wanted <= 20; ++wanted) {
      unsigned char plain[3 * 64 + 3], worded[3 * 64 + 3];
      const std::size_t size = write_folded_form(name.data(), name.size(), wanted, plain);
      const std::size_t longer = write_folded_form(name.data(), name.size(), wanted, worded, 8);
      EXPECT_GE(longer, size) << name << " " << wanted;
      EXPECT_LE(longer, wanted + 8) << name << " " << wanted;
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(worded), size), std::string(reinterpret_cast<const char*>(plain), size))
          << name << " " << wanted;
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(worded), longer),
                folded(name).substr(0, longer)) << name << " " << wanted;
    }
  }
}

}  // namespace
