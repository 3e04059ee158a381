// Text written to a file on Windows: in text mode each line feed goes out as
// CR LF, in pieces the program makes itself; a stream in binary mode gets the
// bytes unchanged and keeps its mode.
#include "text_output.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "file_text.h"
#include "temp_dir.h"

namespace {

// Longer than the room the line feeds are widened in, with a line feed at
// every place a piece may end.
std::string long_text() {
  std::string text;
  for (int i = 0; text.size() < 40000; ++i) text += std::string(static_cast<std::size_t>(i % 7), 'a') + "\n";
  return text;
}

TEST(TextOutput, EachModeGetsItsBytes) {
  struct Case {
    const char* mode;
    bool widened;
  };
  for (const Case& c : {Case{"w", true}, Case{"wb", false}}) {
    for (const std::string& text : {std::string("a\nb\n"), std::string("\n"), long_text()}) {
      TempDir dir;
      const std::string path = dir.path + "\\out.txt";
      std::FILE* stream = std::fopen(path.c_str(), c.mode);
      ASSERT_NE(stream, nullptr);
      // Held in the stream first: it must come out before the text.
      std::fputs("x\n", stream);
      EXPECT_TRUE(write_text(stream, text.data(), text.size()));
      // The stream's own mode stays what it was.
      std::fputs("y\n", stream);
      std::fclose(stream);
      const std::string plain = "x\n" + text + "y\n";
      EXPECT_EQ(file_text(path), c.widened ? as_written_in_text_mode(plain) : plain) << c.mode << ", " << text.size();
    }
  }
}

}  // namespace
