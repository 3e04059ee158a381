#include "name_clashes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "name_lists.h"

namespace {

using Groups = std::vector<std::vector<std::uint32_t>>;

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
  };
  for (const Case& c : cases) {
    EXPECT_EQ(case_clash_groups(name_list(c.pictures), name_list(c.sounds)), c.groups) << c.what;
  }
}

// Enough names that the table wraps around and probes long runs: the groups
// are exactly the planted ones.
TEST(CaseClashGroups, FindsThePlantedClashesAmongManyNames) {
  Names pictures;
  for (int i = 0; i < 20000; ++i) pictures.push_back("tile_" + std::to_string(i * 7919 % 100003));
  Names sounds = {"TILE_0", "jump", "Tile_7919"};
  const Groups expected = {{0, 20000}, {1, 20002}};
  EXPECT_EQ(case_clash_groups(name_list(pictures), name_list(sounds)), expected);
}

TEST(AssetName, NumbersPicturesFirst) {
  const NameList pictures = name_list({"a", "b"});
  const NameList sounds = name_list({"c"});
  EXPECT_EQ(asset_name(pictures, sounds, 0), "a");
  EXPECT_EQ(asset_name(pictures, sounds, 1), "b");
  EXPECT_EQ(asset_name(pictures, sounds, 2), "c");
}

}  // namespace
