/*
 * Runs the search calls over real temporary directories and checks the names, their order and the
 * error codes. The list helper carries one search from FindFirstFileA through FindNextFileA to
 * FindClose, and the tests compare what it collected.
 */
#include "find_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "temp_dir.h"

namespace {

// Every name a search over `pattern` yields, or the reason it failed.
std::vector<std::string> list(const std::string& pattern, DWORD* reason = nullptr) {
  WIN32_FIND_DATAA data;
  std::vector<std::string> names;
  HANDLE search = FindFirstFileA(pattern.c_str(), &data);
  if (search == INVALID_HANDLE_VALUE) {
    if (reason) *reason = GetLastError();
    return names;
  }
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
  // Letters compare as upper case, so '_' (0x5F) sorts after 'Z' (0x5A) and _u follows zz.png.
  // Names that differ only in case fall back to their bytes, which puts A before a. Digits get no
  // numeric treatment: 10 precedes 9.
  const std::vector<std::string> expected = {
      ".",        "..",        "+",         "-x",        "10",        "9",
      "A",        "a",         "abcdefgh",  "abcdefghA", "abcdefgha", "ABCDEFGHb",
      "abcdefgh_", "B",        "b",         "dir.png",   "Zz",        "zz.png",
      "_u",       "~",         "\xc3\xa9.png"};
  EXPECT_EQ(list(dir.path + "\\*"), expected);
}

TEST(FindFile, PatternNamesTheDirectory) {
  TempDir dir;
  dir.add_directory("a\\b");  // a backslash is a name character here
  dir.add_file("a\\b/inside");
  const std::vector<std::string> inside = {".", "..", "inside"};
  EXPECT_EQ(list(dir.path + "/a\\b\\*"), inside);
  EXPECT_EQ(list(dir.path + "/a\\b/*"), inside);

  char* previous = getcwd(nullptr, 0);
  // The working directory belongs to the whole process, so it is put back before the result is
  // checked and before TempDir goes out of scope.
  ASSERT_EQ(chdir((dir.path + "/a\\b").c_str()), 0);
  std::vector<std::string> current = list("*");
  ASSERT_EQ(chdir(previous), 0);
  free(previous);
  EXPECT_EQ(current, inside) << "a lone * lists the current directory";
}

TEST(FindFile, SearchesThatCannotStartKeepTheReason) {
  TempDir dir;
  dir.add_file("plain");
  struct Case {
    std::string pattern;
    DWORD reason;
  };
  // The last pattern names a directory that exists but has no star after its separator, which is
  // refused as EINVAL.
  const Case cases[] = {
      {dir.path + "/missing\\*", ENOENT},
      {dir.path + "/plain\\*", ENOTDIR},
      {dir.path + "\\", EINVAL},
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
  std::vector<std::string> names = list(dir.path + "\\*");
  // The two dot entries come first, which leaves the long name at index 2.
  ASSERT_EQ(names.size(), 3u);
  EXPECT_EQ(names[2], longest);
}

}  // namespace
