#include "system.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "diagnostics.h"

namespace {

// A reason ends a one-line message: words, with no line break and no closing
// period of its own.
TEST(SystemErrorText, IsOneLineOfWords) {
#ifdef _WIN32
  // Not found, path not found, access denied, sharing violation, disk full,
  // name too long, a pipe with no reader.
  const unsigned long codes[] = {2, 3, 5, 32, 112, 206, 233};
#else
  const unsigned long codes[] = {ENOENT, ENOTDIR, EISDIR, EFBIG, ENOSPC, ENAMETOOLONG};
#endif
  for (unsigned long code : codes) {
    std::string text = system_error_text(code);
    ASSERT_FALSE(text.empty()) << code;
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << code << ": " << text;
    EXPECT_NE(text.back(), '.') << code << ": " << text;
    EXPECT_NE(text.back(), ' ') << code << ": " << text;
    EXPECT_NE(text.find_first_of("abcdefghijklmnopqrstuvwxyz"), std::string::npos) << code << ": " << text;
  }
}

#ifdef _WIN32
TEST(SystemErrorText, ACodeWithoutTextIsStillNamed) {
  // Bit 29 marks codes that applications define: the system has no text.
  EXPECT_EQ(system_error_text(0x20001234ul), "error 536875572 (Windows gives no text for it)");
}
#endif

}  // namespace
