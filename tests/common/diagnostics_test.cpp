/*
 * Pins down the exact text of the diagnostics: which bytes printable escapes, and how warnings and
 * notes appear on standard error. The stderr tests start gtest's capture, report, then call
 * flush_warnings before reading the capture back, because warnings may still be waiting until
 * then.
 */
#include "diagnostics.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Printable, EscapesWhatWouldBreakTheLine) {
  struct Case {
    std::string text;
    std::string shown;
  };
  // Well-formed UTF-8 can still be escaped: U+0085 comes out as its two bytes, \xC2\x85. A
  // backslash stays single, so the shown text cannot always be turned back into the name.
  const Case cases[] = {
      {"plain name.png", "plain name.png"},
      {"back\\slash \"quoted\"", "back\\slash \"quoted\""},
      {"h\xC3\xA9ro \xE2\x82\xAC \xF0\x9F\x98\x80", "h\xC3\xA9ro \xE2\x82\xAC \xF0\x9F\x98\x80"},
      {"a\nb\rc\td", "a\\nb\\rc\\td"},
      {"\x01\x1F\x7F", "\\x01\\x1F\\x7F"},
      {"C1 \xC2\x85, line separator \xE2\x80\xA8", "C1 \\xC2\\x85, line separator \\xE2\\x80\\xA8"},
      {"bad \xE9 then \xC3\xA9", "bad \\xE9 then \xC3\xA9"},
      {"cut \xE2\x82", "cut \\xE2\\x82"},
  };
  for (const Case& c : cases) EXPECT_EQ(printable(c.text), c.shown) << c.text;
}

// Warnings wait to be written in large pieces, but never past an error line.
TEST(ReportWarning, WritesThePlaceThenTheWarningBeforeAnyLaterError) {
  testing::internal::CaptureStderr();
  report_warning("data/a b.png", "what goes wrong");
  report_note("what to do");
  report_warning("extra", "more");
  flush_warnings();
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "data/a b.png:1: warning: what goes wrong\nas3embed: note: what to do\nextra:1: warning: more\n");
}

// More than one piece's worth: every line comes out whole and in order.
TEST(ReportWarning, ManyWarningsComeOutWholeAndInOrder) {
  std::string expected;
  testing::internal::CaptureStderr();
  // The lines are 36 to 39 bytes long, 193890 bytes in all.
  for (int i = 0; i < 5000; ++i) {
    const std::string place = "data/name " + std::to_string(i) + ".png";
    report_warning(place, "a space");
    expected += place + ":1: warning: a space\n";
  }
  flush_warnings();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), expected);
}

}  // namespace
