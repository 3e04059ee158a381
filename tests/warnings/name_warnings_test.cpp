/*
 * Checks the warnings that report_name_warnings writes to stderr about asset names, the sound
 * positions it returns, and the path helpers entry_path, is_data_directory and plain_directory. A
 * Scanned value describes one directory by hand; scanned turns a list of them into AssetLists, and
 * warnings_for runs the report on such lists and hands back its stderr text. Expected texts are
 * compared whole, so a change of wording or order in the report must be made here too, in the rows
 * or in the shared endings that many rows append.
 */
#include "name_warnings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "name_lists.h"

namespace {

// One directory as the scan would have filed it.
struct Scanned {
  // Spelt as on a command line: "./data", "data/" and "" are all used, and the warnings print a
  // spelling of this path, not a cleaned one.
  std::string path;
  // Names without their ending: "hero" stands for hero.png here and for hero.mp3 in sounds. An
  // empty name is a file called just ".png" or ".mp3".
  Names pictures;
  Names sounds;
  // Whole file names, unlike the two lists above, because the ending itself is what the warning is
  // about, as in "Logo.PNG".
  Names odd_endings;
  // Tells which list holds the asset that was found first, as the lists alone cannot. The "./snd"
  // row sets it, so its warning is placed at first.mp3 and not at pic.png. The "only_sounds" row
  // leaves it false and still expects s.mp3, having no picture to name.
  bool sound_first = false;
};

// Joins the directories into flat lists, in the order given. A directory does not hold its names;
// it records where they start in each list, and they run up to the start of the next directory.
AssetLists scanned(const std::vector<Scanned>& directories) {
  AssetLists assets;
  for (const Scanned& d : directories) {
    // The starts have to be read before this directory's names are added, or they would point past
    // them. After "extra" with two pictures and one sound, the next directory starts at picture 2,
    // sound 1 and odd ending 0.
    assets.directories.push_back(ScannedDirectory{d.path, static_cast<std::uint32_t>(name_count(assets.picture_names)),
                                                  static_cast<std::uint32_t>(name_count(assets.sound_names)),
                                                  static_cast<std::uint32_t>(name_count(assets.odd_endings)),
                                                  d.sound_first});
    for (const std::string& n : d.pictures) add_name(&assets.picture_names, n);
    for (const std::string& n : d.sounds) add_name(&assets.sound_names, n);
    for (const std::string& n : d.odd_endings) add_name(&assets.odd_endings, n);
  }
  return assets;
}

// Returns the whole stderr text of one report, line ends included, and an empty string when
// nothing is warned about. The sound positions that the report returns are dropped here; a test of
// its own checks them.
std::string warnings_for(const AssetLists& assets) {
  // GoogleTest allows one stderr capture at a time, so each start needs the matching
  // GetCapturedStderr before the next one.
  testing::internal::CaptureStderr();
  report_name_warnings(assets);
  return testing::internal::GetCapturedStderr();
}

// Endings shared by the expected lines. Each begins with its own joining punctuation and closes
// with the line break, so a row adds it straight after the last word of its message.
const std::string will_not_compile =
    ", so xData.as will not compile; rename the file to use only letters, digits, '_' and '$'\n";
// For a field declared from several places, where renaming or removing a file helps.
const std::string declared_twice = ", so xData.as will not compile; keep one and rename or remove the others\n";
// For a field declared again only because its folder was given again: there is one file, so the
// advice is about the folder and not about a name.
const std::string given_once = ", so xData.as will not compile; give the folder once\n";
// The advice alone, for lines that state the consequence themselves, such as a class that compiles
// with a shorter field or fails with one compiler only.
const std::string rename_hint = "; rename the file to use only letters, digits, '_' and '$'\n";
// Follows a list of two or more places, so the row supplies the commas and the "and" between them.
const std::string one_file =
    " differ only in case, so on a case-insensitive file system (as on Windows and macOS) "
    "they are the same file; rename all but one\n";

// The rows also fix the order of the lines: what concerns a directory and its names comes first,
// directory by directory, then fields declared more than once, then names that differ only in
// case.
TEST(ReportNameWarnings, OneLinePerProblemAndNoneWhenAllIsWell) {
  struct Case {
    const char* what;
    std::vector<Scanned> directories;
    // Every expected line in order, or empty when the report must stay silent.
    std::string warnings;
  };
  // Non-ASCII names are written as UTF-8 bytes. A \x escape takes in every hex digit that follows,
  // so a name with a letter from a to f right after one needs its literal split; "h\xE9ro" works
  // because r is no hex digit. In the row with "x$mp3", the sound x shares its name with picture x
  // and gets the field embed_x$mp3, which the sound x$mp3 already has, so that field is declared
  // twice. The sound y has no picture y, keeps embed_y, and leaves the picture y$mp3 alone.
  const Case cases[] = {
      {"good names", {{"data", {"hero", "tile_2", "", "2up", "coin$"}, {"jump"}, {}}}, ""},
      {"non-ASCII letters", {{"data", {"h\xC3\xA9ro", "\xE6\x97\xA5\xE6\x9C\xAC"}, {"e\xCC\x81"}, {}}}, ""},
      {"data spelt other ways", {{"./data/", {"a"}, {}, {}}, {".//data", {"b"}, {}, {}}, {"data//", {"c"}, {}, {}}}, ""},
      {"a picture and a sound that differ in case", {{"data", {"Hero"}, {"hero"}, {}}}, ""},
      {"a space",
       {{"data", {"my sprite"}, {}, {}}},
       "data/my sprite.png:1: warning: ' ' cannot be part of the field name embed_my sprite" + will_not_compile},
      {"a non-ASCII symbol in a sound",
       {{"data", {}, {"done\xE2\x9C\x93"}, {}}},
       "data/done\xE2\x9C\x93.mp3:1: warning: '\xE2\x9C\x93' (U+2713) cannot be part of the field name "
       "embed_done\xE2\x9C\x93" +
           will_not_compile},
      {"a currency sign, which only the Flex SDK rejects",
       {{"data", {"5\xE2\x82\xAC"}, {}, {}}},
       "data/5\xE2\x82\xAC.png:1: warning: '\xE2\x82\xAC' (U+20AC) cannot be part of the field name embed_5\xE2\x82\xAC "
       "for the Flex SDK's mxmlc (the Royale compiler takes it); rename the file to use only letters, digits, '_' "
       "and '$'\n"},
      {"a character past U+FFFF",
       {{"data", {"\xF0\x9F\x98\x80"}, {}, {}}},
       "data/\xF0\x9F\x98\x80.png:1: warning: '\xF0\x9F\x98\x80' (U+1F600) cannot be part of the field name "
       "embed_\xF0\x9F\x98\x80" +
           will_not_compile},
      {"a byte that is not UTF-8, escaped",
       {{"data", {}, {"h\xE9ro"}, {}}},
       "data/h\\xE9ro.mp3:1: warning: the byte \\xE9, which is not UTF-8 text, cannot be part of the field name "
       "embed_h\\xE9ro" +
           will_not_compile},
      {"a double quote",
       {{"data", {"say\"hi\""}, {}, {}}},
       "data/say\"hi\".png:1: warning: '\"' breaks the quoted embed path and Dictionary key" + will_not_compile},
      {"a line break, escaped so that the warning stays one line",
       {{"data", {"two\nlines"}, {}, {}}},
       "data/two\\nlines.png:1: warning: '\\n' breaks the quoted embed path and Dictionary key" + will_not_compile},
      {"an ending in capitals",
       {{"data", {}, {}, {"Logo.PNG", "a b.Mp3"}}},
       "data/Logo.PNG:1: warning: Logo.PNG is not embedded: only names ending in \".png\" or \".mp3\", in lower case, "
       "are; rename it to Logo.png to embed it\n"
       "data/a b.Mp3:1: warning: a b.Mp3 is not embedded: only names ending in \".png\" or \".mp3\", in lower case, "
       "are; rename it to a b.mp3 to embed it\n"},
      {"assets outside data, once per directory at its first asset, before its names",
       {{"extra", {"tile", "a-b"}, {"blip"}, {}},
        {"", {"top"}, {}, {}},
        {"more/", {}, {}, {"x.PNG"}},
        {"./snd", {"pic"}, {"first", "second"}, {}, true},
        {"only_sounds", {}, {"s"}, {}}},
       "extra/tile.png:1: warning: xData.as embeds from data/ only, so the 3 assets found in extra will be looked for "
       "under data/; move them there\n"
       "extra/a-b.png:1: warning: '-' cannot be part of the field name embed_a-b" +
           will_not_compile +
           "top.png:1: warning: xData.as embeds from data/ only, so the asset found in the current directory will be "
           "looked for under data/; move it there\n"
           "more/x.PNG:1: warning: x.PNG is not embedded: only names ending in \".png\" or \".mp3\", in lower case, "
           "are; rename it to x.png to embed it\n"
           "./snd/first.mp3:1: warning: xData.as embeds from data/ only, so the 3 assets found in ./snd will be looked "
           "for under data/; move them there\n"
           "only_sounds/s.mp3:1: warning: xData.as embeds from data/ only, so the asset found in only_sounds will be "
           "looked for under data/; move it there\n"},
      {"a picture and a sound of one name have fields of their own", {{"data", {"hero", ""}, {"hero", ""}, {}}}, ""},
      {"a picture and a sound of one name, found twice: each field twice, each place once",
       {{"data", {"jet"}, {"jet"}, {}}, {"data", {"jet"}, {"jet"}, {}}},
       "data/jet.png:1: warning: the field embed_jet is declared 2 times: data/jet.png, as 'data' was given 2 times" +
           given_once +
           "data/jet.mp3:1: warning: the field embed_jet$mp3 is declared 2 times: data/jet.mp3, as 'data' was given 2 "
           "times" +
           given_once},
      {"a name ending in $mp3 beside a picture and a sound of its stem",
       {{"data", {"x", "y$mp3"}, {"x$mp3", "x", "y"}, {}}},
       "data/x$mp3.mp3:1: warning: the field embed_x$mp3 is declared 2 times, for data/x$mp3.mp3 and data/x.mp3" +
           declared_twice},
      {"a picture ending in $mp3, twice, beside a sound of its stem: one line for the field",
       {{"data", {"y$mp3", "y$mp3", "y"}, {"y"}, {}}},
       "data/y$mp3.png:1: warning: the field embed_y$mp3 is declared 3 times, for data/y$mp3.png (2 times) and "
       "data/y.mp3" +
           declared_twice},
      {"one directory twice: its names are told about once, the fields twice",
       {{"data", {"my sprite"}, {}, {}}, {"./data", {"my sprite"}, {}, {}}},
       "data/my sprite.png:1: warning: ' ' cannot be part of the field name embed_my sprite" + will_not_compile +
           "data/my sprite.png:1: warning: the field embed_my sprite is declared 2 times: data/my sprite.png, as 'data' "
           "was given 2 times" +
           given_once},
      {"a directory named again after others is not gone through again",
       {{"data", {"a b"}, {}, {}}, {"extra", {}, {}, {}}, {"data/", {}, {"x"}, {}}, {"./data", {"c d"}, {}, {}}},
       "data/a b.png:1: warning: ' ' cannot be part of the field name embed_a b" + will_not_compile},
      {"every place of a clash, in the order found",
       {{"data", {"hero"}, {"hero"}, {}}, {"extra/", {"hero"}, {}, {}}, {"more", {"hero"}, {}, {}}},
       "extra/hero.png:1: warning: xData.as embeds from data/ only, so the asset found in extra/ will be looked for "
       "under data/; move it there\n"
       "more/hero.png:1: warning: xData.as embeds from data/ only, so the asset found in more will be looked for "
       "under data/; move it there\n"
       "data/hero.png:1: warning: the field embed_hero is declared 3 times, for data/hero.png, extra/hero.png and "
       "more/hero.png" +
           declared_twice},
      {"names that differ only in case, one place per spelling",
       {{"data", {"Hero", "hero", "HERO"}, {"x"}, {}}, {"data", {"hero"}, {"X"}, {}}},
       "data/hero.png:1: warning: the field embed_hero is declared 2 times: data/hero.png, as 'data' was given 2 times" +
           given_once + "data/Hero.png:1: warning: data/Hero.png, data/hero.png and data/HERO.png" + one_file +
           "data/x.mp3:1: warning: data/x.mp3 and data/X.mp3" + one_file},
  };
  // Comparing the full text makes an extra line fail a row just as a missing one does. The label
  // tells which row it was, since the loop goes on after a failure.
  for (const Case& c : cases) EXPECT_EQ(warnings_for(scanned(c.directories)), c.warnings) << c.what;
}

// Both compilers end a field name at white space: at the end of a name the
// class compiles, with a shorter field than the name asks for.
TEST(ReportNameWarnings, WhiteSpaceAtTheEndOfANameEndsItsField) {
  // No directories here: each row is one "data" folder, so warnings about the folder cannot mix
  // with those about white space.
  struct Case {
    const char* what;
    Names pictures;
    Names sounds;
    // Where the two compilers read a name differently, the expected line tells what each of them
    // does.
    std::string warnings;
  };
  // The third row has three assets that all read as embed_: the empty name, the one of two white
  // space characters and the tab. Each of the latter two is told of data/.png and 1 other asset,
  // so the count leaves out both itself and the asset named. In the sound rows the suffix matters:
  // after "hero" and a no-break space comes $mp3, so the space is no longer at the end and the
  // field is rejected instead of cut. The picture "x$mp3 " is cut to embed_x$mp3, which is the
  // field of the sound x.
  const Case cases[] = {
      {"a no-break space",
       {"hero\xC2\xA0"},
       {},
       "data/hero\xC2\xA0.png:1: warning: '\xC2\xA0' (U+00A0) at the end of the name ends the field name, so xData.as "
       "compiles with the field embed_hero and the Dictionary key \"hero\xC2\xA0\"" +
           rename_hint},
      {"a soft hyphen, white space to mxmlc and a part of the name to the Royale compiler",
       {"hero\xC2\xAD"},
       {},
       "data/hero\xC2\xAD.png:1: warning: '\xC2\xAD' (U+00AD) at the end of the name ends the field name for the "
       "Flex SDK's mxmlc (the Royale compiler takes it), so xData.as compiles with the field embed_hero for the Flex "
       "SDK's mxmlc and embed_hero\xC2\xAD for the Royale compiler, and the Dictionary key \"hero\xC2\xAD\"" +
           rename_hint},
      {"nothing but white space: the field embed_, declared for the empty name too",
       {"", "\xC2\xA0\xE3\x80\x80"},
       {"\t"},
       "data/\xC2\xA0\xE3\x80\x80.png:1: warning: '\xC2\xA0' (U+00A0) at the end of the name ends the field name, so the "
       "field is embed_, as for data/.png and 1 other asset, and xData.as will not compile" +
           rename_hint +
           "data/\\t.mp3:1: warning: '\\t' at the end of the name ends the field name, so the field is embed_, as for "
           "data/.png and 1 other asset, and xData.as will not compile" +
           rename_hint},
      {"the shorter field is another asset's",
       {"hero", "hero\xC2\xA0", "jet", "jet\xC2\xAD"},
       {},
       "data/hero\xC2\xA0.png:1: warning: '\xC2\xA0' (U+00A0) at the end of the name ends the field name, so the field is "
       "embed_hero, as for data/hero.png, and xData.as will not compile" +
           rename_hint +
           "data/jet\xC2\xAD.png:1: warning: '\xC2\xAD' (U+00AD) at the end of the name ends the field name for the "
           "Flex SDK's mxmlc (the Royale compiler takes it), so the field is embed_jet for the Flex SDK's mxmlc, as for "
           "data/jet.png, and xData.as will not compile with the Flex SDK's mxmlc (the Royale compiler compiles it "
           "with the field embed_jet\xC2\xAD)" +
           rename_hint},
      {"a line separator, which ends the Royale compiler's quoted string",
       {"hero\xE2\x80\xA8"},
       {},
       "data/hero\\xE2\\x80\\xA8.png:1: warning: '\\xE2\\x80\\xA8' (U+2028) cannot be part of the field name "
       "embed_hero\\xE2\\x80\\xA8 for the Royale compiler (the Flex SDK's mxmlc ends the field name at embed_hero)" +
           rename_hint},
      {"a sound named like a picture: its field goes on, embed_NAME$mp3",
       {"hero\xC2\xA0", "a\xC2\xAD"},
       {"hero\xC2\xA0", "a\xC2\xAD"},
       "data/hero\xC2\xA0.png:1: warning: '\xC2\xA0' (U+00A0) at the end of the name ends the field name, so xData.as "
       "compiles with the field embed_hero and the Dictionary key \"hero\xC2\xA0\"" +
           rename_hint +
           "data/a\xC2\xAD.png:1: warning: '\xC2\xAD' (U+00AD) at the end of the name ends the field name for the Flex "
           "SDK's mxmlc (the Royale compiler takes it), so xData.as compiles with the field embed_a for the Flex SDK's "
           "mxmlc and embed_a\xC2\xAD for the Royale compiler, and the Dictionary key \"a\xC2\xAD\"" +
           rename_hint +
           "data/hero\xC2\xA0.mp3:1: warning: '\xC2\xA0' (U+00A0) cannot be part of the field name embed_hero\xC2\xA0$mp3, so "
           "xData.as will not compile" +
           rename_hint +
           "data/a\xC2\xAD.mp3:1: warning: '\xC2\xAD' (U+00AD) cannot be part of the field name embed_a\xC2\xAD$mp3 for "
           "the Flex SDK's mxmlc (the Royale compiler takes it)" +
           rename_hint},
      {"the shorter field is that of a sound named like a picture",
       {"x", "x$mp3 "},
       {"x"},
       "data/x$mp3 .png:1: warning: ' ' at the end of the name ends the field name, so the field is embed_x$mp3, as "
       "for data/x.mp3, and xData.as will not compile" +
           rename_hint},
      {"a character mxmlc rejects, before white space",
       {"5\xE2\x82\xAC\xC2\xA0", "6\xE2\x82\xAC", "6\xE2\x82\xAC\xC2\xA0"},
       {},
       "data/5\xE2\x82\xAC\xC2\xA0.png:1: warning: '\xE2\x82\xAC' (U+20AC) cannot be part of the field name "
       "embed_5\xE2\x82\xAC\xC2\xA0 for the Flex SDK's mxmlc (the Royale compiler takes it, and ends the field name at "
       "embed_5\xE2\x82\xAC)" +
           rename_hint +
           "data/6\xE2\x82\xAC.png:1: warning: '\xE2\x82\xAC' (U+20AC) cannot be part of the field name "
           "embed_6\xE2\x82\xAC for the Flex SDK's mxmlc (the Royale compiler takes it)" +
           rename_hint +
           "data/6\xE2\x82\xAC\xC2\xA0.png:1: warning: '\xE2\x82\xAC' (U+20AC) cannot be part of the field name "
           "embed_6\xE2\x82\xAC\xC2\xA0 for the Flex SDK's mxmlc, and the Royale compiler ends the field name at "
           "embed_6\xE2\x82\xAC, as for data/6\xE2\x82\xAC.png, so xData.as will not compile" +
           rename_hint},
  };
  for (const Case& c : cases) {
    // The empty last list means no odd endings, and sound_first keeps its default of false.
    EXPECT_EQ(warnings_for(scanned({{"data", c.pictures, c.sounds, {}}})), c.warnings) << c.what;
  }
}

// NTFS takes names for one file through its upper-case table, which folds
// far more than a-z.
TEST(ReportNameWarnings, NamesOneFileOnNtfsDifferOnlyInCase) {
  // The first two pictures are one word with a capital and a small a-umlaut, and the sounds are a
  // Cyrillic letter in both cases. The lone Greek alpha has no partner and must give no line.
  // Folding only a-z would find neither pair.
  EXPECT_EQ(warnings_for(scanned({{"data", {"\xC3\x84rger", "\xC3\xA4rger", "\xCE\xB1"}, {"\xD0\xAF", "\xD1\x8F"}, {}}})),
            "data/\xC3\x84rger.png:1: warning: data/\xC3\x84rger.png and data/\xC3\xA4rger.png" + one_file +
                "data/\xD0\xAF.mp3:1: warning: data/\xD0\xAF.mp3 and data/\xD1\x8F.mp3" + one_file);
}

// A Mac copying to a FAT disk or into a zip leaves "._NAME" beside each
// file: no asset, whatever its name says.
TEST(ReportNameWarnings, MacMetadataIsToBeDeleted) {
  // The advice to delete takes the place of the advice to rename, also for the odd ending, where
  // the real file is named with its ending as found: Logo.PNG. The good name "hero" beside them
  // gives no line.
  EXPECT_EQ(warnings_for(scanned({{"data", {"hero", "._hero"}, {"._jump"}, {"._Logo.PNG"}}})),
            "data/._hero.png:1: warning: '.' cannot be part of the field name embed_._hero, so xData.as will not "
            "compile; ._hero.png looks like macOS metadata for hero.png, not a picture: delete it\n"
            "data/._jump.mp3:1: warning: '.' cannot be part of the field name embed_._jump, so xData.as will not "
            "compile; ._jump.mp3 looks like macOS metadata for jump.mp3, not a sound: delete it\n"
            "data/._Logo.PNG:1: warning: ._Logo.PNG is not embedded: only names ending in \".png\" or \".mp3\", in "
            "lower case, are; it looks like macOS metadata for Logo.PNG, not a picture: delete it\n");
}

// A directory given again declares each of its fields again: each place is
// named once, with the times its directory was given.
TEST(ReportNameWarnings, AFolderGivenManyTimesIsNamedOnce) {
  // Large enough that naming a place once per declaration would fill the line with 100000 copies
  // of e/a.png, and that work growing with the square of the count would show in the running time.
  const std::vector<Scanned> many(100000, Scanned{"e", {"a"}, {}, {}});
  // Two lines for 100000 directories: the advice to move the asset speaks of one asset, while the
  // field line still counts every declaration.
  EXPECT_EQ(warnings_for(scanned(many)),
            "e/a.png:1: warning: xData.as embeds from data/ only, so the asset found in e will be looked for under "
            "data/; move it there\n"
            "e/a.png:1: warning: the field embed_a is declared 100000 times: e/a.png, as 'e' was given 100000 times" +
                given_once);
  // Spellings of one folder are counted together: "data" and "./data/" make 2 of the 3
  // declarations of embed_hero, and "extra" the third. "" and "." are both the current directory,
  // so top.png is one place given 2 times. The folder is quoted as first spelt, 'data' and not
  // './data/'.
  EXPECT_EQ(warnings_for(scanned({{"data", {"hero"}, {}, {}},
                                  {"extra", {"hero"}, {}, {}},
                                  {"./data/", {"hero"}, {}, {}},
                                  {"", {"top"}, {}, {}},
                                  {".", {"top"}, {}, {}}})),
            "extra/hero.png:1: warning: xData.as embeds from data/ only, so the asset found in extra will be looked for "
            "under data/; move it there\n"
            "top.png:1: warning: xData.as embeds from data/ only, so the asset found in the current directory will be "
            "looked for under data/; move it there\n"
            "data/hero.png:1: warning: the field embed_hero is declared 3 times, for data/hero.png (2 times, as 'data' "
            "was given 2 times) and extra/hero.png" +
                declared_twice +
                "top.png:1: warning: the field embed_top is declared 2 times: top.png, as the current directory was "
                "given 2 times" +
                given_once);
}

// The sounds whose field is embed_NAME$mp3, for the class: those named
// exactly like a picture, wherever either was found.
TEST(ReportNameWarnings, ReturnsTheSoundsNamedExactlyLikeAPicture) {
  struct Case {
    const char* what;
    std::vector<Scanned> directories;
    // Positions in the list of sounds, counted from 0 over all directories and rising. A sound
    // that occurs twice is listed at both positions.
    std::vector<std::uint32_t> renamed;
  };
  // A long picture list in no sorted order, so that a match has to be found among many near
  // misses.
  Names many;
  // The names are distinct, as 100003 is prime and i stays below it. They do not rise steadily: i
  // = 12 gives tile_95028, and i = 13 wraps round to tile_2944. The largest product, 19999 * 7919,
  // is about 158 million and fits an int.
  for (int i = 0; i < 20000; ++i) many.push_back("tile_" + std::to_string(i * 7919 % 100003));
  // Adds the empty name, which a sound may match like any other, and "Jet", which the sound "jet"
  // must not match.
  many.insert(many.begin(), {"", "Jet"});
  // In the last row tile_0, the empty name and tile_7919 are pictures, which gives 0, 1 and 3, and
  // the second tile_0 gives 6. Left out are "jet", which is there only as "Jet", "tile_", which is
  // only the start of names, and "TILE_15838", which differs in case from the picture made by i =
  // 2. In the row with two directories, "jet" is at 1 because "x" comes before it.
  const Case cases[] = {
      {"none", {{"data", {"hero"}, {"jump"}, {}}}, {}},
      {"a sprite and its sound", {{"data", {"jet", "flare"}, {"flare", "boom", "jet"}, {}}}, {0, 2}},
      {"the same sound twice", {{"data", {"jet"}, {"jet", "jet"}, {}}}, {0, 1}},
      {"no picture", {{"data", {}, {"jet"}, {}}}, {}},
      {"only the exact name: not another case, even as NTFS folds it, not a longer name",
       {{"data", {"Jet", "jet2", "\xC3\x84rger"}, {"jet", "jet2x", "\xC3\xA4rger"}, {}}},
       {}},
      {"in another directory", {{"data", {"jet"}, {}, {}}, {"more", {}, {"x", "jet"}, {}}}, {1}},
      {"among many names",
       {{"data", many, {"tile_0", "", "jet", "tile_7919", "tile_", "TILE_15838", "tile_0"}, {}}},
       {0, 1, 3, 6}},
  };
  for (const Case& c : cases) {
    // Keeps the warnings that some rows cause out of the test output; only the returned positions
    // matter here.
    testing::internal::CaptureStderr();
    EXPECT_EQ(report_name_warnings(scanned(c.directories)), c.renamed) << c.what;
    // The text is dropped, but the call is needed: it ends the capture, without which the next
    // round could not start one.
    testing::internal::GetCapturedStderr();
  }
}

TEST(ReportNameWarnings, NamesAddedBeforeAnyScanHaveNoDirectory) {
  // Filled by add_name directly instead of through scanned, so the list of directories stays empty
  // while there is a name to report.
  AssetLists assets;
  add_name(&assets.picture_names, "a b");
  // With no directory to put in front, the place is the bare file name, and nothing is said about
  // moving it to data/.
  EXPECT_EQ(warnings_for(assets),
            "a b.png:1: warning: ' ' cannot be part of the field name embed_a b" + will_not_compile);
}

TEST(EntryPath, JoinsWithOneSlash) {
  EXPECT_EQ(entry_path("data", "hero.png"), "data/hero.png");
  // A slash already at the end is not doubled.
  EXPECT_EQ(entry_path("data/", "hero.png"), "data/hero.png");
#ifdef _WIN32
  // On Windows a backslash at the end counts as the separator, so no slash is added.
  EXPECT_EQ(entry_path("data\\", "hero.png"), "data\\hero.png");
#else
  EXPECT_EQ(entry_path("data\\", "hero.png"), "data\\/hero.png");  // the folder "data\"
#endif
  // An empty directory means the current one. Adding a slash here would name a file in the root
  // instead.
  EXPECT_EQ(entry_path("", "hero.png"), "hero.png");
  // The root is all separator and keeps its one slash.
  EXPECT_EQ(entry_path("/", "hero.png"), "/hero.png");
}

TEST(IsDataDirectory, TakesDataSpeltAnyPlainWay) {
  // Leading "./", also repeated, and extra slashes after it or at the end do not change the
  // folder.
  for (const char* path : {"data", "data/", "./data", "./data/", "data//", ".//data", "././data"}) {
    EXPECT_TRUE(is_data_directory(path)) << path;
  }
  // Case counts, and the name must match as a whole: "dat" and "data2" guard against comparing
  // only a part. Absolute paths, parents and folders inside or above another are different
  // folders. "data/." is refused as well, though it leads to the same place: a dot is dropped at
  // the front, not at the end.
  for (const char* path :
       {"", ".", "./", "Data", "DATA", "data2", "dat", "/data", "../data", "data/x", "x/data", "data/."}) {
    EXPECT_FALSE(is_data_directory(path)) << path;
  }
  // A backslash separates folders on Windows only; elsewhere "data\\" is
  // another folder.
  for (const char* path : {"data\\", ".\\data"}) {
#ifdef _WIN32
    EXPECT_TRUE(is_data_directory(path)) << path;
#else
    EXPECT_FALSE(is_data_directory(path)) << path;
#endif
  }
  // Both spellings of the current directory become the empty string, which lets them compare equal
  // to a directory given as "".
  EXPECT_EQ(plain_directory("./"), "");
  EXPECT_EQ(plain_directory("."), "");
  // The root must not lose its slash as other paths do, or it would turn into the empty string,
  // the current directory.
  EXPECT_EQ(plain_directory("/"), "/");
  EXPECT_EQ(plain_directory("./extra/"), "extra");
}

}  // namespace
