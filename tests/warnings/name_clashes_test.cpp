#include "name_clashes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bmp_bytes.h"
#include "name_lists.h"
#include "name_rules.h"

namespace {

using Groups = std::vector<std::vector<std::uint32_t>>;

std::string repeated(const std::string& text, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) all += text;
  return all;
}

TEST(CaseClashGroups, GroupsNamesNtfsTakesForOne) {
  struct Case {
    const char* what;
    Names pictures;
    Names sounds;
    Groups groups;
  };
  const Case cases[] = {
      {"nothing", {}, {}, {}},
      {"one name", {"hero"}, {}, {}},
      {"distinct names", {"hero", "tile"}, {"jump"}, {}},
      {"a picture and a sound", {"hero"}, {"hero"}, {{0, 1}}},
      {"the empty name twice", {""}, {""}, {{0, 1}}},
      {"the same picture twice", {"hero", "x", "hero"}, {}, {{0, 2}}},
      {"three spellings", {"Hero", "hero"}, {"HERO"}, {{0, 1, 2}}},
      {"groups in the order of their first ids", {"b", "a", "B", "A"}, {"b"}, {{0, 2, 4}, {1, 3}}},
      {"only a-z fold: [ { @ ` differ by the case bit too", {"[", "@"}, {"{", "`"}, {}},
      // NTFS reads each UTF-16 unit through its upper-case table.
      {"Latin-1, Greek and Cyrillic letters",
       {"\xC3\xA4rger", "\xCE\xB1", "\xD1\x8F"},  // ärger, α, я
       {"\xC3\x84RGER", "\xCE\x91", "\xD0\xAF"},  // ÄRGER, Α, Я
       {{0, 3}, {1, 4}, {2, 5}}},
      {"a letter whose capital is longer in UTF-8", {"x\xC9\x90"}, {"X\xE2\xB1\xAF"}, {{0, 1}}},  // ɐ, Ɐ
      {"y with diaeresis, whose capital is outside Latin-1", {"\xC3\xBF"}, {"\xC5\xB8"}, {{0, 1}}},
      // Letters the table keeps as they are, and letters past U+FFFF,
      // which NTFS compares by their surrogates.
      {"what the table does not fold",
       {"\xC2\xB5", "\xC4\xB1", "\xC3\x9F", "\xF0\x90\x90\xA8"},  // µ, ı, ß, Deseret small long i
       {"\xCE\x9C", "I", "SS", "\xF0\x90\x90\x80"},                  // Μ, I, SS, Deseret capital long i
       {}},
      {"a byte that is not UTF-8 stays itself", {"h\xE9ro", "\xE9"}, {"H\xE9RO", "\xC9"}, {{0, 2}}},
      {"non-ASCII beside many ASCII bytes",
       {"a_long_name_\xC3\xA9_with_more_than_eight_bytes"},
       {"A_LONG_NAME_\xC3\x89_WITH_MORE_THAN_EIGHT_BYTES", "a_long_name_\xC3\xA9_with_more_than_eight_byteZ"},
       {{0, 1}}},
      {"eight bytes and more",
       {"enemy_walk_0042", "12345678", "123456789"},
       {"ENEMY_WALK_0042", "enemy_walk_0043", "12345678", "123456789a"},
       {{0, 3}, {1, 5}}},
      {"a longer name is not equal", {"hero"}, {"hero2", "her"}, {}},
      // Names within a list's first eight bytes, empty ones, and short ones
      // whose bytes before them end in "$mp3".
      {"short and empty names past the first",
       {"a", "bc", "x$mp", "3", "", "A", "BC", "", "X$MP", "3"},
       {"bC", "", "3"},
       {{0, 5}, {1, 6, 10}, {2, 8}, {3, 9, 12}, {4, 7, 11}}},
      {"capitals that differ from their letters in more than the 0x20 bits",
       {"\xD1\x80\xD0\xB0\xD0\xBA", "\xCF\x83", "1234567\xD1\x80"},  // рак, σ, р across two words
       {"\xD0\xA0\xD0\x90\xD0\x9A", "\xCE\xA3", "1234567\xD0\xA0"},  // РАК, Σ, Р
       {{0, 3}, {1, 4}, {2, 5}}},
      {"a capital whose last byte differs, the letter running on into the next eight bytes",
       {"123456\xE2\xB0\xB0", "1234567\xE2\xB0\xB0"},  // Glagolitic small az
       {"123456\xE2\xB0\x80", "1234567\xE2\xB0\x80"},  // and its capital
       {{0, 2}, {1, 3}}},
      {"a letter whose capital is longer beside one whose is not",
       {"\xC9\x90\xC3\xA9"},                      // ɐé
       {"\xE2\xB1\xAF\xC3\x89", "\xE2\xB1\xAF\xC3\xA9"},  // ⱯÉ, Ɐé
       {{0, 1, 2}}},
      {"letters beside a character past U+FFFF",
       {"\xF0\x90\x90\xA8\xC3\xA9"},                             // Deseret small long i, é
       {"\xF0\x90\x90\xA8\xC3\x89", "\xF0\x90\x90\x80\xC3\x89"},  // the same, É; the capital, É
       {{0, 1}}},
      {"a lone continuation byte after a letter", {"\xC3\xA9\xA9"}, {"\xC3\x89\xA9", "\xC3\xA9"}, {{0, 1}}},
      // A run of bytes of 0x80 and above is read whole up to sixteen bytes,
      // a longer one a character at a time, and a name past 63 bytes too.
      {"runs of sixteen and eighteen bytes, and a name of 66",
       {repeated("\xCF\x83", 8), repeated("\xCF\x83", 9), std::string(64, 'a') + "\xCF\x83"},  // sigmas
       {repeated("\xCE\xA3", 8), repeated("\xCE\xA3", 9), std::string(64, 'A') + "\xCE\xA3"},
       {{0, 3}, {1, 4}, {2, 5}}},
      {"one run at other places and before other bytes",
       {"\xCF\x83" "a", "\xCF\x83" "b", "ab\xCF\x83", "abcdefg\xCF\x83"},
       {"\xCE\xA3" "B", "\xCE\xA3" "A", "AB\xCE\xA3", "ABCDEFG\xCE\xA3"},
       {{0, 5}, {1, 4}, {2, 6}, {3, 7}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(survey_names(name_list(c.pictures), name_list(c.sounds)).clash_groups, c.groups) << c.what;
  }
}

// Enough names that the table wraps around and probes long runs: the groups
// are exactly the planted ones.
TEST(CaseClashGroups, FindsThePlantedClashesAmongManyNames) {
  Names pictures;
  for (int i = 0; i < 20000; ++i) pictures.push_back("tile_" + std::to_string(i * 7919 % 100003));
  Names sounds = {"TILE_0", "jump", "Tile_7919"};
  const Groups expected = {{0, 20000}, {1, 20002}};
  EXPECT_EQ(survey_names(name_list(pictures), name_list(sounds)).clash_groups, expected);
}

// More runs outside ASCII than the cache of what runs fold to has room
// for, so that runs meet in its slots and take turns: two Cyrillic letters
// each, whose capitals differ in the 0x20 bits alone or in more.
TEST(CaseClashGroups, FindsClashesAmongMoreRunsThanTheCacheHolds) {
  Names pictures;
  Names sounds;
  Groups expected;
  for (std::uint32_t first = 0; first < 32; ++first) {
    for (std::uint32_t second = 0; second < 32; ++second) {
      const std::string tail = "_" + std::to_string(first * 32 + second);
      pictures.push_back(bmp_bytes(0x430 + first) + bmp_bytes(0x430 + second) + tail);
      if ((first * 32 + second) % 7 != 0) continue;
      expected.push_back({static_cast<std::uint32_t>(pictures.size() - 1), 1024 + static_cast<std::uint32_t>(sounds.size())});
      sounds.push_back(bmp_bytes(0x410 + first) + bmp_bytes(0x410 + second) + tail);
    }
  }
  sounds.push_back(bmp_bytes(0x410) + bmp_bytes(0x431) + "_0");  // АБ against аа: no clash
  EXPECT_EQ(survey_names(name_list(pictures), name_list(sounds)).clash_groups, expected);
}

// The names that check_asset_name may find fault with: each holds a byte
// or a character that not both compilers take as it is, or that one reads
// as white space, wherever it stands; no other name is among them.
TEST(SurveyNames, TellsTheNamesToCheck) {
  const Names plain = {"hero", "tile_2", "coin$", "", "Hero_99",
                       "\xC3\x84rger\xC3\x9C" "ber",                // ÄrgerÜber
                       "\xE6\x97\xA5\xE6\x9C\xAC",                  // 日本
                       "\xCE\xBD\xCE\xB5\xCF\x81\xCF\x8C",          // νερό
                       std::string(64, 'a') + "\xCE\xBD"};  // past 63 bytes
  const Names odd = {
      "my sprite", "a-b", "._hero", "x@2", "a[1]", "a`", "a{", "\x7F", "\x01", "~",
      "a\xC2\xA0",           // a no-break space, white space at the end
      "done\xE2\x9C\x93",     // a check mark, which both reject
      "5\xE2\x82\xAC",        // a euro sign, which one rejects
      "hero\xC2\xAD",         // a soft hyphen, white space for one
      "\xF0\x9F\x98\x80",     // past U+FFFF
      "h\xE9ro",              // Latin-1
      "\xC3\xA9\xA9",          // a lone continuation byte
      "a\xC3",                // cut short at the end
      "\xC0\xAF",              // an overlong '/'
      std::string(64, 'b') + "\xE2\x9C\x93",  // a check mark past 63 bytes
  };
  // Every odd name alone, first in a list and among plain names of every
  // length, so that the odd byte falls at every place of a word and of
  // the blocks the list is read in.
  for (const std::string& name : odd) {
    for (std::size_t before = 0; before < 170; before += 3) {
      Names pictures;
      for (std::size_t i = 0; i < before; ++i) pictures.push_back(std::string(i % 11, 'a') + plain[i % plain.size()]);
      const auto id = static_cast<std::uint32_t>(pictures.size());
      pictures.push_back(name);
      pictures.push_back(name + "_and_more_bytes_after_it");
      pictures.insert(pictures.end(), plain.begin(), plain.end());
      const std::vector<std::uint32_t> expected = {id, id + 1, id + 2 + static_cast<std::uint32_t>(plain.size())};
      EXPECT_EQ(survey_names(name_list(pictures), name_list({"x" + name})).names_to_check, expected)
          << name << " after " << before;
    }
  }
  EXPECT_TRUE(survey_names(name_list(plain), name_list(plain)).names_to_check.empty());
}

// Whatever check_asset_name finds fault with, or ends early, is to be
// checked: every character of two bytes, and a sample of the others, in
// the middle of a name and at its end.
TEST(SurveyNames, NamesToCheckHoldWhatTheCheckFinds) {
  Names names;
  for (std::uint32_t code_point = 1; code_point < 0x800; ++code_point) {
    const std::string character = bmp_bytes(code_point);
    names.push_back("ab" + character + "cd");
    names.push_back("abcdefg" + character);
  }
  for (std::uint32_t code_point = 0x800; code_point < 0x10000; code_point += 0x35) {
    if (code_point >= 0xD800 && code_point < 0xE000) continue;
    names.push_back("x" + bmp_bytes(code_point));
  }
  const std::vector<std::uint32_t> to_check = survey_names(name_list(names), NameList{}).names_to_check;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const NameCheck check = check_asset_name(names[i]);
    if (check.fault != NameFault::none || compilers_ending_early(check, names[i]) != 0) {
      EXPECT_TRUE(std::binary_search(to_check.begin(), to_check.end(), i)) << names[i];
    }
  }
}

TEST(SurveyNames, TellsTheNamesEndingInTheSoundSuffix) {
  const Names pictures = {"$mp3", "x$mp3", "mp3", "$MP3", "a$mp3b", "abcdefgh$mp3", "p$mp", "3"};
  const Names sounds = {"jump", "jump$mp3"};
  const std::vector<std::uint32_t> expected = {0, 1, 5, 9};
  EXPECT_EQ(survey_names(name_list(pictures), name_list(sounds)).suffixed_names, expected);
}

TEST(AssetName, NumbersPicturesFirst) {
  const NameList pictures = name_list({"a", "b"});
  const NameList sounds = name_list({"c"});
  EXPECT_EQ(asset_name(pictures, sounds, 0), "a");
  EXPECT_EQ(asset_name(pictures, sounds, 1), "b");
  EXPECT_EQ(asset_name(pictures, sounds, 2), "c");
}

}  // namespace
