#include "find_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "directory_stream.h"
#include "temp_dir.h"
#include "upcase_table.h"
#include "utf8.h"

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
  EXPECT_EQ(list(dir.path + "/*"), expected);
}

// Names outside ASCII sort as NTFS keeps them: by UTF-16 units through the
// upper-case table (é with É, я with Я), the plain units breaking ties, so
// an emoji's surrogates come before U+E000 and the fullwidth forms.
TEST(FindFile, NamesOutsideAsciiSortByTheirUpperCaseUnits) {
  TempDir dir;
  const std::vector<std::string> expected = {
      ".", "..", "e.png", "f.png", "z.png",
      "\xc3\x89.png",                // É
      "\xc3\xa9.png",                // é
      "\xc3\xa9z.png",               // éz
      "\xce\xa9.png",                // Ω
      "\xcf\x89.png",                // ω
      "\xd0\xb0.png",                // а
      "\xd0\xaf.png",                // Я
      "\xd1\x8f.png",                // я
      "\xe6\x97\xa5\xe6\x9c\xac.png",  // 日本
      "\xf0\x9f\x98\x80.png",        // an emoji: D83D DE00
      "\xc3.png",                    // a byte that is not UTF-8: DCC3
      "\xee\x80\x80.png",            // U+E000
      "\xef\xbc\xa6.png",            // Ｆ
      "\xef\xbd\x86.png",            // ｆ
  };
  for (std::size_t i = expected.size(); i-- > 2;) dir.add_file(expected[i]);
  EXPECT_EQ(list(dir.path + "/*"), expected);
}

// The order rule, stated as simply as possible, against names mixing ASCII,
// letters of two to four bytes and bytes that are not UTF-8, of lengths
// around the 16 bytes the sort keys hold.
TEST(FindFile, OrderMatchesTheRuleForAnyBytes) {
  auto units = [](const std::string& name, bool folded) {
    std::vector<std::uint16_t> out;
    for (std::size_t i = 0; i < name.size();) {
      Utf8Char c = utf8_char_at(name, i);
      if (c.length == 0) {
        out.push_back(static_cast<std::uint16_t>(0xDC00 + static_cast<unsigned char>(name[i++])));
        continue;
      }
      i += c.length;
      if (c.code_point >= 0x10000) {
        out.push_back(static_cast<std::uint16_t>(0xD800 + ((c.code_point - 0x10000) >> 10)));
        out.push_back(static_cast<std::uint16_t>(0xDC00 + (c.code_point & 0x3FF)));
      } else {
        out.push_back(static_cast<std::uint16_t>(c.code_point));
      }
    }
    if (folded) {
      for (std::uint16_t& unit : out) unit = upcase_unit(unit);
    }
    return out;
  };
  auto before = [&](const std::string& a, const std::string& b) {
    auto x = units(a, true), y = units(b, true);
    if (x != y) return x < y;
    return units(a, false) < units(b, false);
  };
  TempDir dir;
  std::mt19937 random(7);
  const std::vector<std::string> alphabet = {
      "a", "A", "b", "z", "Z", "_", "`", "{", "@", "[", "\x7f", "\x01",
      "\xc3\xa9", "\xc3\x89", "\xc3\x9f", "\xc2\xb5", "\xce\xbc", "\xce\x9c", "\xd1\x8f", "\xd0\xaf",
      "\xe2\x82\xac", "\xee\x80\x80", "\xef\xbc\xa6", "\xef\xbd\x86", "\xf0\x9f\x98\x80",
      "\x80", "\xc1", "\xe1", "\xff", "\xc3", "\xa9", "\xe6\x97",
      "\xe0\x80\xaf", "\xed\xa0\xbd", "\xc0\xaf"};  // a longer form, a surrogate: not UTF-8
  std::set<std::string> names;
  while (names.size() < 600) {
    std::string name;
    std::size_t parts = 1 + random() % 20;
    // Half the names start with the same ASCII run, so that the keys tie
    // and the comparison goes on past them.
    if (random() % 2 == 0) name = "abcdefghijklmn";
    for (std::size_t i = 0; i < parts; ++i) {
      name += random() % 6 == 0 ? std::string(1, static_cast<char>(1 + random() % 255))
                                : alphabet[random() % alphabet.size()];
    }
    // Half share their first two words but for case, which the sort's keys
    // cannot tell apart.
    if (random() % 2 == 0) {
      std::string stem = "level_one_sprite";
      for (char& c : stem) c = random() % 2 ? c : static_cast<char>(std::toupper(c));
      name = stem + name;
    }
    if (name.size() > 255 || name.find('/') != std::string::npos || name == "." || name == "..") continue;
    names.insert(name);
  }
  // Every spelling in case of a short word, the word and one letter more,
  // and "é" or "É" before every spelling of another: keys that end early,
  // all tie, or tie with names outside ASCII.
  const auto spellings = [](const std::string& word) {
    std::vector<std::string> all;
    for (unsigned mask = 0; mask < (1u << word.size()); ++mask) {
      std::string spelling = word;
      for (std::size_t i = 0; i < word.size(); ++i) {
        if (mask & (1u << i)) spelling[i] = static_cast<char>(std::toupper(spelling[i]));
      }
      all.push_back(spelling);
    }
    return all;
  };
  for (const std::string& spelling : spellings("qrstuvw")) names.insert(spelling);
  names.insert("qrstuvwx");
  for (const std::string& spelling : spellings("abcdef")) {
    names.insert("\xc3\xa9" + spelling);
    names.insert("\xc3\x89" + spelling);
  }
  for (const std::string& name : names) dir.add_file(name);
  std::vector<std::string> expected(names.begin(), names.end());
  std::sort(expected.begin(), expected.end(), before);
  expected.insert(expected.begin(), {".", ".."});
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
  const std::string top = dir.path.substr(1, dir.path.find('/', 1) - 1);
  struct Case {
    std::string path;
    std::string listed;  // a name the folder meant holds
    std::size_t count;   // of its entries; 0 for the root, whatever it holds
  };
  const Case cases[] = {
      {"x\\", "in_backslash", 3}, {dir.path + "/x\\", "in_backslash", 3},
      {"x", "in_x", 3},            {"x/", "in_x", 3},
      {"./x//", "in_x", 3},        {"", "x\\", 4},
      {".", "x\\", 4},             {"/", top, 0},
  };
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
  ASSERT_EQ(names.size(), 3u);
  EXPECT_EQ(names[2], longest);
}

}  // namespace
