#include "find_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <random>
#include <set>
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
  const std::vector<std::string> expected = {
      ".",        "..",        "+",         "-x",        "10",        "9",
      "A",        "a",         "abcdefgh",  "abcdefghA", "abcdefgha", "ABCDEFGHb",
      "abcdefgh_", "B",        "b",         "dir.png",   "Zz",        "zz.png",
      "_u",       "~",         "\xc3\xa9.png"};
  EXPECT_EQ(list(dir.path + "\\*"), expected);
}

// The order rule, stated as simply as possible, against names of every byte
// value but NUL and '/' and of lengths around the word boundaries.
TEST(FindFile, OrderMatchesTheRuleForAnyBytes) {
  auto fold = [](unsigned char c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; };
  auto before = [&](const std::string& a, const std::string& b) {
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
      int x = fold(static_cast<unsigned char>(a[i])), y = fold(static_cast<unsigned char>(b[i]));
      if (x != y) return x < y;
    }
    if (a.size() != b.size()) return a.size() < b.size();
    return a < b;
  };
  TempDir dir;
  std::mt19937 random(7);
  const std::string alphabet = "aAbBzZ_`{@[\x7f\x80\xc1\xe1\xfa\xff";
  std::set<std::string> names;
  while (names.size() < 400) {
    std::string name;
    std::size_t length = 1 + random() % 27;
    for (std::size_t i = 0; i < length; ++i) {
      name += random() % 4 == 0 ? static_cast<char>(1 + random() % 255) : alphabet[random() % alphabet.size()];
    }
    if (name.find('/') != std::string::npos || name == "." || name == "..") continue;
    names.insert(name);
  }
  for (const std::string& name : names) dir.add_file(name);
  std::vector<std::string> expected(names.begin(), names.end());
  std::sort(expected.begin(), expected.end(), before);
  expected.insert(expected.begin(), {".", ".."});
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
  ASSERT_EQ(names.size(), 3u);
  EXPECT_EQ(names[2], longest);
}

}  // namespace
