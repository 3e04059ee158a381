/*
 * Tests the POSIX versions of the Windows search calls on real folders: the order of the names,
 * which folder a path means, the error kept when a search cannot start, and the longest names.
 * Most tests go through list, which runs one search from start to close. The path test uses the
 * directory stream instead and changes the current folder while it runs.
 */
#include "find_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "directory_stream.h"
#include "temp_dir.h"

namespace {

// Every name a search over `pattern` yields, or the reason it failed.
std::vector<std::string> list(const std::string& pattern, DWORD* reason = nullptr) {
  WIN32_FIND_DATAA data;
  std::vector<std::string> names;
  HANDLE search = FindFirstFileA(pattern.c_str(), &data);
  if (search == INVALID_HANDLE_VALUE) {
    // The reason is read before any other call can replace it. On success it is left untouched, so
    // a caller can tell an empty result from a failure.
    if (reason) *reason = GetLastError();
    return names;
  }
  // FindFirstFileA has already filled in the first entry, so it is stored before the next one is
  // asked for.
  do names.emplace_back(data.cFileName);
  while (FindNextFileA(search, &data));
  EXPECT_NE(FindClose(search), 0);
  return names;
}

TEST(FindFile, DotsFirstThenFoldedCaseOrderThenBytes) {
  TempDir dir;
  for (const char* name : {"b", "A", "a", "_u", "10", "9", "Zz", "zz.png", "B", "-x", "+",
                           "abcdefghA", "ABCDEFGHb", "abcdefgha", "abcdefgh", "abcdefgh_",
                           "\xc3\xa9.png", "~"}) {
    dir.add_file(name);
  }
  dir.add_directory("dir.png");
  // Letters compare as upper case, so "_" (0x5F) follows "Z" (0x5A) and "abcdefgh_" follows
  // "ABCDEFGHb". Bytes only break ties, as with "A" before "a". The dots lead although "+" is a
  // smaller byte than ".".
  const std::vector<std::string> expected = {
      ".",        "..",        "+",         "-x",        "10",        "9",
      "A",        "a",         "abcdefgh",  "abcdefghA", "abcdefgha", "ABCDEFGHb",
      "abcdefgh_", "B",        "b",         "dir.png",   "Zz",        "zz.png",
      "_u",       "~",         "\xc3\xa9.png"};
  EXPECT_EQ(list(dir.path + "/*"), expected);
}

// What a path names, through the stream's pattern and the search: a
// backslash is a name character, "/" is the root and "" the current folder.
TEST(FindFile, EachPathNamesItsOwnFolder) {
  TempDir dir;
  dir.add_directory("x\\");
  dir.add_file("x\\/in_backslash");
  dir.add_directory("x");
  dir.add_file("x/in_x");
  // The first component of the temporary folder's absolute path, which the root must list:
  // "/tmp/abc" gives "tmp".
  const std::string top = dir.path.substr(1, dir.path.find('/', 1) - 1);
  struct Case {
    std::string path;
    std::string listed;  // a name the folder meant holds
    std::size_t count;   // of its entries; 0 for the root, whatever it holds
  };
  // Counts include "." and "..": each inner folder has one file, making 3, and the top has "x" and
  // "x\", making 4.
  const Case cases[] = {
      {"x\\", "in_backslash", 3}, {dir.path + "/x\\", "in_backslash", 3},
      {"x", "in_x", 3},            {"x/", "in_x", 3},
      {"./x//", "in_x", 3},        {"", "x\\", 4},
      {".", "x\\", 4},             {"/", top, 0},
  };
  // With a null buffer getcwd allocates the result, so it is freed at the end, once the current
  // folder has been restored.
  char* previous = getcwd(nullptr, 0);
  ASSERT_EQ(chdir(dir.path.c_str()), 0);
  for (const Case& c : cases) {
    std::vector<std::string> names;
    if (DirectoryStream* stream = open_directory(c.path.c_str())) {
      while (const DirectoryEntry* entry = read_directory(stream)) names.emplace_back(entry->name);
      close_directory(stream);
    }
    EXPECT_NE(std::find(names.begin(), names.end(), c.listed), names.end())
        << "'" << c.path << "' should list " << c.listed;
    if (c.count != 0) {
      EXPECT_EQ(names.size(), c.count) << "'" << c.path << "'";
    }
  }
  ASSERT_EQ(chdir(previous), 0);
  free(previous);
}

TEST(FindFile, SearchesThatCannotStartKeepTheReason) {
  TempDir dir;
  dir.add_file("plain");
  struct Case {
    std::string pattern;
    DWORD reason;
  };
  // The backslash case expects ENOENT, not ENOTDIR, because "plain" is not taken as the folder
  // there.
  const Case cases[] = {
      {dir.path + "/missing/*", ENOENT},
      {dir.path + "/plain/*", ENOTDIR},
      {dir.path + "/plain\\*", ENOENT},
      {dir.path + "/", EINVAL},
  };
  for (const Case& c : cases) {
    DWORD reason = 0;
    EXPECT_TRUE(list(c.pattern, &reason).empty()) << c.pattern;
    EXPECT_EQ(reason, c.reason) << c.pattern;
  }
}

TEST(FindFile, LongestNamesComeWhole) {
  TempDir dir;
  std::string longest(255, 'n');
  dir.add_file(longest);
  std::vector<std::string> names = list(dir.path + "/*");
  // The two dots come first, so the long name is at index 2; the size must be asserted before that
  // index is used.
  ASSERT_EQ(names.size(), 3u);
  EXPECT_EQ(names[2], longest);
}

}  // namespace
