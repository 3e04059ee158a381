/*
 * Runs the directory stream against a scripted search, so that what each open, read and close asks
 * of the platform can be counted as well as what it returns. A test fills the script with entries
 * or an error, opens a stream, reads until null and closes it, then compares the script's
 * counters. The script is one shared object, so it has to be reset before each test and, where a
 * loop needs fresh records, before each case. An open already fetches the first entry, which is
 * why the counts of next calls run one behind the entries read.
 */
#include "directory_stream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_find_file.h"

namespace {

class DirectoryStreamTest : public ::testing::Test {
 protected:
  // Assigns into the shared object instead of replacing it, so the reference below, bound before
  // SetUp runs, stays good.
  void SetUp() override { fake_search() = FakeSearchScript{}; }
  FakeSearchScript& script = fake_search();
};

TEST_F(DirectoryStreamTest, PatternTable) {
  struct Case {
    std::string path;
    std::string pattern;
  };
  // The separator rule of the search layer these tests are built against,
  // where a backslash and a colon are name characters.
  const Case cases[] = {
      {"data", "data/*"}, {"", "*"},          {"/", "/*"},     {"d/", "d/*"},
      {"d\\", "d\\/*"}, {"a\\b", "a\\b/*"}, {"C:", "C:/*"}, {"..", "../*"},
      {std::string(260, 'p'), std::string(260, 'p') + "/*"},
  };
  for (const Case& c : cases) {
    // Drops the patterns recorded for the case before, so that the size check below sees this open
    // alone.
    script = FakeSearchScript{};
    script.entries = {"."};
    DirectoryStream* stream = open_directory(c.path.c_str());
    ASSERT_NE(stream, nullptr) << c.path;
    close_directory(stream);
    ASSERT_EQ(script.patterns.size(), 1u);
    EXPECT_EQ(script.patterns[0], c.pattern) << "path '" << c.path << "'";
  }
}

TEST_F(DirectoryStreamTest, PathOverTheLimitIsRefusedWithoutASearch) {
  // With an entry to find, a search would succeed, so a null stream can only come from the
  // refusal.
  script.entries = {"."};
  EXPECT_EQ(open_directory(std::string(261, 'p').c_str()), nullptr);
  // 259 characters and two slashes make 261: closing separators count towards the limit of 260.
  EXPECT_EQ(open_directory((std::string(259, 'p') + "//").c_str()), nullptr);
  EXPECT_EQ(script.first_calls, 0);
  EXPECT_EQ(directory_error(), ERROR_FILENAME_EXCED_RANGE);

  // Room for the longest pattern: 260 characters of path, the slash and star, and the closing NUL
  // make 263.
  char pattern[MAX_PATH + 3];
  EXPECT_FALSE(make_search_pattern(std::string(261, 'p').c_str(), pattern));
  ASSERT_TRUE(make_search_pattern(std::string(260, 'p').c_str(), pattern));
  EXPECT_EQ(std::string(pattern).size(), 262u);
}

TEST_F(DirectoryStreamTest, ReadsEntriesInOrderThenRunsDry) {
  script.entries = {".", "..", "hero.png"};
  DirectoryStream* stream = open_directory("data");
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(script.first_calls, 1);

  DirectoryEntry* entry = read_directory(stream);
  ASSERT_NE(entry, nullptr);
  EXPECT_STREQ(entry->name, ".");
  EXPECT_EQ(script.next_calls, 0) << "the first read hands out the entry the open fetched";

  entry = read_directory(stream);
  ASSERT_NE(entry, nullptr);
  EXPECT_STREQ(entry->name, "..");
  entry = read_directory(stream);
  ASSERT_NE(entry, nullptr);
  EXPECT_STREQ(entry->name, "hero.png");
  EXPECT_EQ(script.next_calls, 2);

  EXPECT_EQ(read_directory(stream), nullptr);
  // Two calls brought the second and third entries; this third one met the end.
  EXPECT_EQ(script.next_calls, 3);
  EXPECT_EQ(script.close_calls, 1) << "running dry ends the search";

  EXPECT_EQ(read_directory(stream), nullptr);
  EXPECT_EQ(read_directory(stream), nullptr);
  EXPECT_EQ(script.next_calls, 3) << "a spent stream makes no platform call";

  EXPECT_EQ(stream->read_error, 0u) << "running dry is no error";

  close_directory(stream);
  EXPECT_EQ(script.close_calls, 1) << "closing a spent stream does not close again";
  EXPECT_EQ(script.live_handles, 0);
}

TEST_F(DirectoryStreamTest, AnErrorBeforeTheEndEndsTheStreamAndIsKept) {
  script.entries = {".", "..", "a.png"};
  script.end_error = 59;  // a network share that went away
  DirectoryStream* stream = open_directory("data");
  ASSERT_NE(stream, nullptr);
  int entries = 0;
  while (read_directory(stream) != nullptr) ++entries;
  // The error costs none of the entries that came before it.
  EXPECT_EQ(entries, 3);
  EXPECT_EQ(stream->read_error, 59u);
  EXPECT_EQ(read_directory(stream), nullptr);
  close_directory(stream);
  EXPECT_EQ(script.close_calls, 1);
  EXPECT_EQ(script.live_handles, 0);
}

// The scan's loop reads every entry after the first without the look for a
// waiting one: the same entries, the same end, the same error kept.
TEST_F(DirectoryStreamTest, TheReadAfterAnEntryListsAlike) {
  script.entries = {".", "..", "a.png", "b.mp3"};
  script.end_error = 59;
  DirectoryStream* stream = open_directory("data");
  ASSERT_NE(stream, nullptr);
  std::vector<std::string> names;
  // The first read must be read_directory, because the entry fetched by the open is still waiting;
  // from then on an entry has been handed out and the shorter read may follow.
  for (DirectoryEntry* entry = read_directory(stream); entry != nullptr; entry = read_directory_after_entry(stream)) {
    names.emplace_back(entry->name, entry->length);
  }
  EXPECT_EQ(names, (std::vector<std::string>{".", "..", "a.png", "b.mp3"}));
  // Three calls for the entries after the first, and one that met the error.
  EXPECT_EQ(script.next_calls, 4);
  EXPECT_EQ(stream->read_error, 59u);
  EXPECT_EQ(script.close_calls, 1);
  EXPECT_EQ(read_directory(stream), nullptr);
  EXPECT_EQ(script.next_calls, 4) << "a spent stream makes no platform call";
  close_directory(stream);
  EXPECT_EQ(script.close_calls, 1);
  EXPECT_EQ(script.live_handles, 0);
}

TEST_F(DirectoryStreamTest, ClosingEarlyEndsTheSearchOnce) {
  script.entries = {".", "..", "a.png", "b.mp3"};
  // No reads leaves the open's entry waiting, one takes it, and two have also made a next call; a
  // close must end the search from each of these states.
  for (int reads = 0; reads <= 2; ++reads) {
    // Only this counter is reset: a handle left open by an earlier round would still show in
    // live_handles.
    script.close_calls = 0;
    DirectoryStream* stream = open_directory("data");
    ASSERT_NE(stream, nullptr);
    for (int i = 0; i < reads; ++i) ASSERT_NE(read_directory(stream), nullptr);
    close_directory(stream);
    EXPECT_EQ(script.close_calls, 1) << "after " << reads << " reads";
    EXPECT_EQ(script.live_handles, 0);
  }
}

TEST_F(DirectoryStreamTest, FailedOpenLeavesNothingOpenAndKeepsTheReason) {
  script.open_error = 3;
  EXPECT_EQ(open_directory("missing"), nullptr);
  EXPECT_EQ(script.first_calls, 1);
  // A failed search gave no handle, so there is none to close.
  EXPECT_EQ(script.close_calls, 0);
  EXPECT_EQ(script.live_handles, 0);
  EXPECT_EQ(directory_error(), 3u);
}

// A search that finds no file at all: in a folder that is there (the root
// of an empty drive) the listing is empty; elsewhere the open fails with the
// search's own reason. Only that failure asks about the path.
TEST_F(DirectoryStreamTest, ASearchThatFindsNothingInAFolderIsAnEmptyListing) {
  struct Case {
    const char* path;
    DWORD open_error;
    DWORD attributes;
    bool opened;
    const char* looked_at;  // "" when the path is not looked at
  };
  // The path is looked at as given, not as the pattern, and an empty one as ".". The last row has
  // the attributes of a folder but another error, so the open fails without looking.
  const Case cases[] = {
      {"E:\\", ERROR_FILE_NOT_FOUND, FILE_ATTRIBUTE_DIRECTORY, true, "E:\\"},
      {"", ERROR_FILE_NOT_FOUND, FILE_ATTRIBUTE_DIRECTORY, true, "."},
      {"plain.png", ERROR_FILE_NOT_FOUND, FILE_ATTRIBUTE_NORMAL, false, "plain.png"},
      {"gone", ERROR_FILE_NOT_FOUND, INVALID_FILE_ATTRIBUTES, false, "gone"},
      {"missing", 3, FILE_ATTRIBUTE_DIRECTORY, false, ""},
  };
  for (const Case& c : cases) {
    script = FakeSearchScript{};
    script.open_error = c.open_error;
    script.attributes = c.attributes;
    DirectoryStream* stream = open_directory(c.path);
    EXPECT_EQ(stream != nullptr, c.opened) << "'" << c.path << "'";
    // Comparing the whole list also catches a path looked at twice.
    EXPECT_EQ(script.looked_at, std::string(c.looked_at).empty() ? std::vector<std::string>{}
                                                                  : std::vector<std::string>{c.looked_at})
        << "'" << c.path << "'";
    if (stream == nullptr) {
      EXPECT_EQ(directory_error(), c.open_error) << "the search's reason, not the look's";
      continue;
    }
    EXPECT_EQ(read_directory(stream), nullptr);
    EXPECT_EQ(read_directory(stream), nullptr);
    EXPECT_EQ(stream->read_error, 0u);
    close_directory(stream);
    EXPECT_EQ(script.first_calls, 1);
    EXPECT_EQ(script.next_calls, 0) << "a spent stream makes no platform call";
    EXPECT_EQ(script.close_calls, 0) << "there is no search to close";
  }
}

TEST_F(DirectoryStreamTest, AnUnterminatedNameIsCutAtTheRecordsEnd) {
  // With MAX_PATH at 260, this name of 300 characters overruns the record's name field, so the
  // copy has to stop by count, not at a NUL.
  script.entries = {std::string(MAX_PATH + 40, 'n')};
  script.whole_names = true;
  DirectoryStream* stream = open_directory("data");
  ASSERT_NE(stream, nullptr);
  DirectoryEntry* entry = read_directory(stream);
  ASSERT_NE(entry, nullptr);
  // Read as a C string, so the entry must hold a NUL of its own after the 260 characters, in room
  // for 261.
  EXPECT_EQ(std::string(entry->name), std::string(MAX_PATH, 'n'));
  EXPECT_EQ(entry->length, std::size_t{MAX_PATH});
  close_directory(stream);
}

TEST_F(DirectoryStreamTest, LongestNameIsCopiedWhole) {
  // 259 characters and their NUL fill the record's name field exactly: the longest name that still
  // ends inside it, which the cut must not shorten.
  std::string longest(MAX_PATH - 1, 'n');
  script.entries = {longest};
  DirectoryStream* stream = open_directory("data");
  ASSERT_NE(stream, nullptr);
  DirectoryEntry* entry = read_directory(stream);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(std::string(entry->name), longest);
  EXPECT_EQ(entry->length, longest.size());
  close_directory(stream);
}

}  // namespace
