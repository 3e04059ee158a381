#include "echo.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "file_text.h"

namespace {

// Names of 0 to 40 bytes in turn, so that every length meets a piece's end.
std::vector<std::string> every_short_length(std::size_t count) {
  std::vector<std::string> names;
  for (std::size_t i = 0; i < count; ++i) names.push_back(std::string(i % 41, static_cast<char>('a' + i % 26)));
  return names;
}

// Names that fill pieces to the last byte, overflow them by one, and one
// longer than a piece: every byte comes out as "%s\n" gives it.
TEST(Echo, WritesEveryNameAndLineFeedExactly) {
  const std::string filler(echo_piece_size / 4 - 1, 'f');  // four of these fill a piece
  struct Case {
    const char* name;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {"nothing", {}},
      {"one short name", {"a.png"}},
      {"an empty name", {"", "b"}},
      {"a piece filled exactly", {filler, filler, filler, filler, "next"}},
      {"one byte over a piece", {filler, filler, filler, filler + "x", "next"}},
      {"a name longer than a piece", {"before", std::string(echo_piece_size + 10, 'L'), "after"}},
      {"many pieces", std::vector<std::string>(20000, "enemy_walk_0042.png")},
      {"short names of every length across pieces", every_short_length(12000)},
  };
  // Each name alone, and as a scan hands it over: with bytes after it that
  // may be read, which the quick copy in chunks reads and must not write out.
  for (const bool with_room_after : {false, true}) {
    for (const Case& c : cases) {
      std::FILE* out = std::tmpfile();
      ASSERT_NE(out, nullptr);
      Echo echo = start_echo(out);
      std::string expected;
      for (const std::string& name : c.names) {
        if (with_room_after) {
          const std::string held = name + std::string(2 * copy_chunk, 'Z');
          echo_name(&echo, std::string_view(held.data(), name.size()), held.size());
        } else {
          echo_name(&echo, name.c_str());
        }
        expected += name + "\n";
      }
      EXPECT_TRUE(finish_echo(&echo)) << c.name;
      EXPECT_EQ(stream_text(out), expected) << c.name << (with_room_after ? ", with room after" : "");
      std::fclose(out);
    }
  }
}

// Names wait until the next one does not fit; a name is never cut across
// two writes.
TEST(Echo, WritesWholePiecesOfWholeNames) {
  std::FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  ASSERT_EQ(std::setvbuf(out, nullptr, _IONBF, 0), 0);  // the position is what was written
  Echo echo = start_echo(out);
  const std::string name(99, 'n');  // 100 bytes a line
  const long per_piece = static_cast<long>(echo_piece_size / 100);
  for (long i = 0; i < per_piece; ++i) echo_name(&echo, name.c_str());
  EXPECT_EQ(std::ftell(out), 0);
  echo_name(&echo, name.c_str());
  EXPECT_EQ(std::ftell(out), per_piece * 100);
  EXPECT_TRUE(finish_echo(&echo));
  EXPECT_EQ(std::ftell(out), (per_piece + 1) * 100);
  std::fclose(out);
}

// finish_echo keeps the piece only where the echo used more than half of
// it and never wrote one out for want of room; a name echoed after it still
// comes out, in the piece kept or a new one.
TEST(Echo, KeepsOnlyAPieceUsedMoreThanHalfAndNeverWrittenFull) {
  const std::string quarter(echo_piece_size / 4 - 1, 'q');  // with its line feed, a quarter of a piece
  struct Case {
    const char* what;
    int quarters;
    bool kept;
  };
  const Case cases[] = {
      {"nothing", 0, false},
      {"a quarter", 1, false},
      {"half", 2, false},
      {"three quarters", 3, true},
      {"a piece written full, then a quarter", 5, false},
      {"a piece written full, then three quarters", 7, false},
  };
  for (const Case& c : cases) {
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    Echo echo = start_echo(out);
    std::string expected;
    for (int i = 0; i < c.quarters; ++i) {
      echo_name(&echo, quarter);
      expected += quarter + "\n";
    }
    EXPECT_TRUE(finish_echo(&echo)) << c.what;
    EXPECT_EQ(echo.piece != nullptr, c.kept) << c.what;
    echo_name(&echo, "after");
    EXPECT_TRUE(finish_echo(&echo)) << c.what;
    EXPECT_EQ(stream_text(out), expected + "after\n") << c.what;
    std::fclose(out);
  }
}

#ifndef _WIN32
// A failing stream is told once, however many pieces follow.
TEST(Echo, AFailedWriteIsReportedOnce) {
  std::FILE* out = std::fopen("/dev/full", "w");
  if (out == nullptr) GTEST_SKIP() << "no /dev/full";
  Echo echo = start_echo(out);
  testing::internal::CaptureStderr();
  const std::string name(999, 'n');
  for (int i = 0; i < 1000; ++i) echo_name(&echo, name.c_str());
  EXPECT_FALSE(finish_echo(&echo));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "as3embed: cannot write the list of entries to standard output: No space left on device\n");
  std::fclose(out);
}
#endif

}  // namespace
