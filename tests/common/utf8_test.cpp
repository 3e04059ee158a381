// The one UTF-8 reader, strict as the compilers read text: every length,
// and each way bytes fail to be a character.
#include "utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Utf8, ReadsEachLengthAndRefusesWhatIsNotUtf8) {
  struct Case {
    std::string bytes;
    std::uint32_t code_point;
    std::size_t length;  // 0: not UTF-8
  };
  const Case cases[] = {
      {"a", 'a', 1},
      {"\x7f", 0x7F, 1},
      {"\xc2\x80", 0x80, 2},
      {"\xc3\xa9z", 0xE9, 2},
      {"\xdf\xbf", 0x7FF, 2},
      {"\xe0\xa0\x80", 0x800, 3},
      {"\xe6\x97\xa5", 0x65E5, 3},
      {"\xed\x9f\xbf", 0xD7FF, 3},
      {"\xee\x80\x80", 0xE000, 3},
      {"\xef\xbf\xbf", 0xFFFF, 3},
      {"\xf0\x90\x80\x80", 0x10000, 4},
      {"\xf0\x9f\x98\x80", 0x1F600, 4},
      {"\xf4\x8f\xbf\xbf", 0x10FFFF, 4},
      {"\x80", 0, 0},              // a continuation byte alone
      {"\xc0\xaf", 0, 0},          // a longer form of '/'
      {"\xc1\xbf", 0, 0},
      {"\xe0\x80\xaf", 0, 0},      // a longer form, three bytes
      {"\xf0\x8f\xbf\xbf", 0, 0},  // a longer form, four bytes
      {"\xed\xa0\x80", 0, 0},      // a surrogate
      {"\xed\xbf\xbf", 0, 0},
      {"\xf4\x90\x80\x80", 0, 0},  // past U+10FFFF
      {"\xf5\x80\x80\x80", 0, 0},
      {"\xff", 0, 0},
      {"\xc3", 0, 0},              // cut short
      {"\xe6\x97", 0, 0},
      {"\xf0\x9f\x98", 0, 0},
      {"\xc3z", 0, 0},             // not continued
      {"\xe6z\xa5", 0, 0},
      {"\xf0\x9f\x98z", 0, 0},
  };
  for (const Case& c : cases) {
    // Read at an offset too, so that the lengths left are counted from it.
    for (const std::string& prefix : {std::string(), std::string("ab")}) {
      const Utf8Char read = utf8_char_at(prefix + c.bytes, prefix.size());
      EXPECT_EQ(read.length, c.length) << testing::PrintToString(c.bytes);
      if (c.length != 0) {
        EXPECT_EQ(read.code_point, c.code_point) << testing::PrintToString(c.bytes);
      }
    }
  }
}

}  // namespace
