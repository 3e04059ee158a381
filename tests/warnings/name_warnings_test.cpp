#include "name_warnings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "name_lists.h"

namespace {

// One directory as the scan would have filed it.
struct Scanned {
  std::string path;
  Names pictures;
  Names sounds;
  Names odd_endings;
};

AssetLists scanned(const std::vector<Scanned>& directories) {
  AssetLists assets;
  for (const Scanned& d : directories) {
    assets.directories.push_back(ScannedDirectory{d.path, static_cast<std::uint32_t>(name_count(assets.picture_names)),
                                                  static_cast<std::uint32_t>(name_count(assets.sound_names)),
                                                  static_cast<std::uint32_t>(name_count(assets.odd_endings))});
    for (const std::string& n : d.pictures) add_name(&assets.picture_names, n);
    for (const std::string& n : d.sounds) add_name(&assets.sound_names, n);
    for (const std::string& n : d.odd_endings) add_name(&assets.odd_endings, n);
  }
  return assets;
}

std::string warnings_for(const AssetLists& assets) {
  testing::internal::CaptureStderr();
  report_name_warnings(assets);
  return testing::internal::GetCapturedStderr();
}

const std::string will_not_compile =
    ", so xData.as will not compile; rename the file to use only letters, digits, '_' and '$'\n";
const std::string declared_twice = ", so xData.as will not compile; keep one and rename or remove the others\n";
const std::string one_file =
    " differ only in case, so on a case-insensitive file system (as on Windows and macOS) "
    "they are the same file; rename all but one\n";

TEST(ReportNameWarnings, OneLinePerProblemAndNoneWhenAllIsWell) {
  struct Case {
    const char* what;
    std::vector<Scanned> directories;
    std::string warnings;
  };
  const Case cases[] = {
      {"good names", {{"data", {"hero", "tile_2", "", "2up", "coin$"}, {"jump"}, {}}}, ""},
      {"non-ASCII letters", {{"data", {"h\xC3\xA9ro", "\xE6\x97\xA5\xE6\x9C\xAC"}, {"e\xCC\x81"}, {}}}, ""},
      {"data spelt other ways", {{"./data/", {"a"}, {}, {}}, {"data\\", {"b"}, {}, {}}, {"data//", {"c"}, {}, {}}}, ""},
      {"a picture and a sound that differ in case", {{"data", {"Hero"}, {"hero"}, {}}}, ""},
      {"a space",
       {{"data", {"my sprite"}, {}, {}}},
       "data/my sprite.png: warning: ' ' cannot be part of the field name embed_my sprite" + will_not_compile},
      {"a non-ASCII symbol in a sound",
       {{"data", {}, {"5\xE2\x82\xAC"}, {}}},
       "data/5\xE2\x82\xAC.mp3: warning: '\xE2\x82\xAC' (U+20AC) cannot be part of the field name embed_5\xE2\x82\xAC" +
           will_not_compile},
      {"a character past U+FFFF",
       {{"data", {"\xF0\x9F\x98\x80"}, {}, {}}},
       "data/\xF0\x9F\x98\x80.png: warning: '\xF0\x9F\x98\x80' (U+1F600) cannot be part of the field name "
       "embed_\xF0\x9F\x98\x80" +
           will_not_compile},
      {"a byte that is not UTF-8, escaped",
       {{"data", {}, {"h\xE9ro"}, {}}},
       "data/h\\xE9ro.mp3: warning: the byte \\xE9, which is not UTF-8 text, cannot be part of the field name "
       "embed_h\\xE9ro" +
           will_not_compile},
      {"a double quote",
       {{"data", {"say\"hi\""}, {}, {}}},
       "data/say\"hi\".png: warning: '\"' breaks the quoted embed path and Dictionary key" + will_not_compile},
      {"a line break, escaped so that the warning stays one line",
       {{"data", {"two\nlines"}, {}, {}}},
       "data/two\\nlines.png: warning: '\\n' breaks the quoted embed path and Dictionary key" + will_not_compile},
      {"an ending in capitals",
       {{"data", {}, {}, {"Logo.PNG", "a b.Mp3"}}},
       "data/Logo.PNG: warning: Logo.PNG is not embedded: only names ending in \".png\" or \".mp3\", in lower case, "
       "are; rename it to Logo.png to embed it\n"
       "data/a b.Mp3: warning: a b.Mp3 is not embedded: only names ending in \".png\" or \".mp3\", in lower case, "
       "are; rename it to a b.mp3 to embed it\n"},
      {"assets outside data, once per directory, before its names",
       {{"extra", {"tile", "a-b"}, {"blip"}, {}}, {"", {"top"}, {}, {}}, {"more/", {}, {}, {"x.PNG"}}},
       "extra: warning: xData.as embeds from data/ only, so the 3 assets found here will be looked for under data/; "
       "move them there\n"
       "extra/a-b.png: warning: '-' cannot be part of the field name embed_a-b" +
           will_not_compile +
           ".: warning: xData.as embeds from data/ only, so the 1 asset found here will be looked for under data/; "
           "move them there\n"
           "more/x.PNG: warning: x.PNG is not embedded: only names ending in \".png\" or \".mp3\", in lower case, "
           "are; rename it to x.png to embed it\n"},
      {"a picture and a sound of one name",
       {{"data", {"hero"}, {"hero"}, {}}},
       "data/hero.png: warning: the field embed_hero is declared 2 times, for data/hero.png and data/hero.mp3" +
           declared_twice},
      {"one directory twice: its names are told about once, the fields twice",
       {{"data", {"my sprite"}, {}, {}}, {"./data", {"my sprite"}, {}, {}}},
       "data/my sprite.png: warning: ' ' cannot be part of the field name embed_my sprite" + will_not_compile +
           "data/my sprite.png: warning: the field embed_my sprite is declared 2 times, for data/my sprite.png and "
           "./data/my sprite.png" +
           declared_twice},
      {"a directory named again after others is not gone through again",
       {{"data", {"a b"}, {}, {}}, {"extra", {}, {}, {}}, {"data/", {}, {"x"}, {}}, {"./data", {"c d"}, {}, {}}},
       "data/a b.png: warning: ' ' cannot be part of the field name embed_a b" + will_not_compile},
      {"every place of a clash, in the order found",
       {{"data", {"hero"}, {"hero"}, {}}, {"extra\\", {"hero"}, {}, {}}},
       "extra\\: warning: xData.as embeds from data/ only, so the 1 asset found here will be looked for under data/; "
       "move them there\n"
       "data/hero.png: warning: the field embed_hero is declared 3 times, for data/hero.png, extra\\hero.png and "
       "data/hero.mp3" +
           declared_twice},
      {"names that differ only in case, one place per spelling",
       {{"data", {"Hero", "hero", "HERO"}, {"x"}, {}}, {"data", {"hero"}, {"X"}, {}}},
       "data/hero.png: warning: the field embed_hero is declared 2 times, for data/hero.png and data/hero.png" +
           declared_twice + "data/Hero.png: warning: data/Hero.png, data/hero.png and data/HERO.png" + one_file +
           "data/x.mp3: warning: data/x.mp3 and data/X.mp3" + one_file},
  };
  for (const Case& c : cases) EXPECT_EQ(warnings_for(scanned(c.directories)), c.warnings) << c.what;
}

TEST(ReportNameWarnings, NamesAddedBeforeAnyScanHaveNoDirectory) {
  AssetLists assets;
  add_name(&assets.picture_names, "a b");
  EXPECT_EQ(warnings_for(assets),
            "a b.png: warning: ' ' cannot be part of the field name embed_a b" + will_not_compile);
}

TEST(EntryPath, JoinsWithOneSlash) {
  EXPECT_EQ(entry_path("data", "hero.png"), "data/hero.png");
  EXPECT_EQ(entry_path("data/", "hero.png"), "data/hero.png");
  EXPECT_EQ(entry_path("data\\", "hero.png"), "data\\hero.png");
  EXPECT_EQ(entry_path("", "hero.png"), "hero.png");
  EXPECT_EQ(entry_path("/", "hero.png"), "/hero.png");
}

TEST(IsDataDirectory, TakesDataSpeltAnyPlainWay) {
  for (const char* path :
       {"data", "data/", "./data", "./data/", "data//", ".//data", "././data", "data\\", ".\\data"}) {
    EXPECT_TRUE(is_data_directory(path)) << path;
  }
  for (const char* path :
       {"", ".", "./", "Data", "DATA", "data2", "dat", "/data", "../data", "data/x", "x/data", "data/."}) {
    EXPECT_FALSE(is_data_directory(path)) << path;
  }
  EXPECT_EQ(plain_directory("./"), "");
  EXPECT_EQ(plain_directory("."), "");
  EXPECT_EQ(plain_directory("/"), "/");
  EXPECT_EQ(plain_directory("./extra/"), "extra");
}

}  // namespace
