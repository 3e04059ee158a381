/*
 * Checks the text of the generated ActionScript class and the writing of it to disk. The text
 * tests collect the output through a file or memory sink and compare it with a golden file, with
 * sizes worked out from the names, or with text built here by inserting lines into the empty
 * class. The line templates and the figures 278, 107 and 105 are therefore repeated here and must
 * change together with the writer. The file tests check that a replacement is complete, and that a
 * failed one leaves the directory as it was.
 */
#include "class_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "file_text.h"
#include "name_lists.h"
#include "temp_dir.h"

namespace {

// Writes the class to a temporary file through the stdio sink and reads it back. The renamed
// sounds are worked out from the same two lists, so callers need to give names only.
std::string class_text(const Names& pictures, const Names& sounds) {
  std::FILE* out = std::tmpfile();
  EXPECT_NE(out, nullptr);
  EXPECT_TRUE(
      write_class_text(file_sink(out), name_list(pictures), name_list(sounds), sounds_named_like(pictures, sounds)));
  std::string text = stream_text(out);
  std::fclose(out);
  return text;
}

std::size_t line_count(const std::string& text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  // Moves on by one byte, not by the length of the part, because matches may overlap. Two equal
  // lines in a row share a line feed when the part begins and ends with one: "\nab\n" stands twice
  // in "\nab\nab\n", at 0 and 3.
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

TEST(ClassText, TwoPicturesAndOneSoundMatchTheGoldenFile) {
  std::string text = class_text({"hero", "tile_2"}, {"jump"});
  EXPECT_EQ(text, file_text(GOLDEN_DIR "/two_pictures_one_sound.as"));
  // 17 lines of the empty class and two for each of the three assets.
  EXPECT_EQ(line_count(text), 23u);
}

TEST(ClassText, EmptyListsStillGiveTheWholeClass) {
  std::string text = class_text({}, {});
  EXPECT_EQ(text.size(), 278u);
  EXPECT_EQ(line_count(text), 17u);
  EXPECT_EQ(text.back(), '\n');
  // With no pictures the closing brace must follow the opening line directly, with no blank line
  // between.
  EXPECT_NE(text.find("  public static function loadPic(dict:Dictionary):void { \n  }//loadpic \n"),
            std::string::npos);
  EXPECT_NE(text.find("  public static function loadSnd(dict:Dictionary):void { \n  }//loadsnd \n"),
            std::string::npos);
}

TEST(ClassText, NamesAreWrittenAsTheyAre) {
  // Percent signs would be changed or swallowed if a name ever reached a printf-style format, and
  // the empty name must still give both of its lines.
  std::string text = class_text({"", "100%", "%s%n%d"}, {"%"});
  for (const char* line : {
           "   [Embed(source = \"data/.png\")] private static var embed_:Class; \n",
           "   dict[\"\"] = (new embed_).bitmapData; \n",
           "   [Embed(source = \"data/100%.png\")] private static var embed_100%:Class; \n",
           "   dict[\"%s%n%d\"] = (new embed_%s%n%d).bitmapData; \n",
           "   [Embed(source = \"data/%.mp3\")] private static var embed_%:Class; \n",
           "   dict[\"%\"] = (new embed_%) as Sound; \n",
       }) {
    EXPECT_NE(text.find(line), std::string::npos) << line;
  }
}

// A sound whose name is also a picture's (report_name_warnings tells which)
// gets the field embed_NAME$mp3 in both of its lines; every other line is
// as the templates give it.
TEST(ClassText, ASoundNamedLikeAPictureHasAFieldOfItsOwn) {
  struct Case {
    const char* what;
    Names pictures;
    Names sounds;
    std::vector<std::string> sound_fields;  // in the order of the sounds
  };
  const Case cases[] = {
      {"a sprite and its sound", {"jet", "flare"}, {"flare", "boom", "jet"}, {"flare$mp3", "boom", "jet$mp3"}},
      {"the empty name", {""}, {""}, {"$mp3"}},
      {"the same sound twice", {"jet"}, {"jet", "jet"}, {"jet$mp3", "jet$mp3"}},
      {"a sound already ending in $mp3", {"x"}, {"x$mp3", "x"}, {"x$mp3", "x$mp3"}},
      {"no picture", {}, {"jet"}, {"jet"}},
  };
  for (const Case& c : cases) {
    const std::string text = class_text(c.pictures, c.sounds);
    // Starts from the class with the same pictures and no sounds, so that any effect of a sound on
    // a picture's line shows as a difference.
    std::string expected = class_text(c.pictures, {});
    std::string declarations, entries;
    for (std::size_t i = 0; i < c.sounds.size(); ++i) {
      declarations += "   [Embed(source = \"data/" + c.sounds[i] + ".mp3\")] private static var embed_" +
                      c.sound_fields[i] + ":Class; \n";
      entries += "   dict[\"" + c.sounds[i] + "\"] = (new embed_" + c.sound_fields[i] + ") as Sound; \n";
    }
    // The sound declarations go between the two line feeds, which leaves one empty line between
    // them and the pictures' declarations.
    expected.insert(expected.find("\n\n  public static function loadPic") + 1, declarations);
    expected.insert(expected.find("  }//loadsnd"), entries);
    EXPECT_EQ(text, expected) << c.what;
  }
}

// Any list of names, of any bytes but NUL: the size and the line count follow
// from the names alone, and each name stands whole in both of its lines.
TEST(ClassText, SizeFollowsTheNames) {
  // A fixed seed, so that every run tries the same names and a failure can be repeated.
  std::mt19937 random(20261222);
  for (int round = 0; round < 50; ++round) {
    Names lists[2];
    std::size_t expected_size = 278;
    for (int kind = 0; kind < 2; ++kind) {
      std::size_t count = random() % 6;
      for (std::size_t i = 0; i < count; ++i) {
        std::string name;
        std::size_t length = random() % 12;
        // Codes 32 to 126 only. A line feed inside a name would upset the line count checked
        // below.
        for (std::size_t j = 0; j < length; ++j) name += static_cast<char>(' ' + random() % 95);
        lists[kind].push_back(name);
      }
    }
    // A sound named like a picture has the field embed_NAME$mp3.
    const std::set<std::string> renamed(lists[0].begin(), lists[0].end());
    for (const std::string& name : lists[0]) expected_size += 107 + 4 * name.size();
    // Each asset has two lines with its name twice in each, hence 4 bytes per byte of name. A
    // sound "jump" adds 105 + 16 = 121 bytes, or 129 when a picture is also named "jump", since
    // "$mp3" then stands in both lines.
    for (const std::string& name : lists[1]) expected_size += 105 + 4 * name.size() + 8 * renamed.count(name);
    std::string text = class_text(lists[0], lists[1]);
    EXPECT_EQ(text.size(), expected_size);
    EXPECT_EQ(line_count(text), 17 + 2 * (lists[0].size() + lists[1].size()));
    // Each line stands once per time its name is listed. Lines are matched
    // whole, from the line's start, so no other name's line can stand in.
    for (const std::string& name : lists[0]) {
      // Short random names can repeat, the empty one above all, so the expected number is counted
      // and not taken as one.
      std::size_t listed = static_cast<std::size_t>(std::count(lists[0].begin(), lists[0].end(), name));
      EXPECT_EQ(occurrences(text, "\n   [Embed(source = \"data/" + name + ".png\")] private static var embed_" +
                                      name + ":Class; \n"),
                listed);
      EXPECT_EQ(occurrences(text, "\n   dict[\"" + name + "\"] = (new embed_" + name + ").bitmapData; \n"), listed);
    }
    for (const std::string& name : lists[1]) {
      std::size_t listed = static_cast<std::size_t>(std::count(lists[1].begin(), lists[1].end(), name));
      const std::string field = renamed.count(name) != 0 ? name + "$mp3" : name;
      EXPECT_EQ(occurrences(text, "\n   [Embed(source = \"data/" + name + ".mp3\")] private static var embed_" +
                                      field + ":Class; \n"),
                listed);
      EXPECT_EQ(occurrences(text, "\n   dict[\"" + name + "\"] = (new embed_" + field + ") as Sound; \n"), listed);
    }
  }
}

// A sink that gathers the pieces in memory; the context pointer must be a std::string. It never
// reports a failure.
bool append_to(void* text, const char* bytes, std::size_t length) {
  static_cast<std::string*>(text)->append(bytes, length);
  return true;
}

// Names of every length up to the longest a folder gives, the longest last
// in each list, some sounds named like pictures, handed over in pieces of
// several sizes: the text is the one built here line by line, wherever a
// line meets a piece's end or a name the end of its list.
TEST(ClassText, NamesOfEveryLengthComeWholeAcrossPieceEnds) {
  Names pictures, sounds;
  for (std::size_t length = 0; length <= 255; ++length) {
    std::string name;
    // The first letter depends on the length and the rest run on through the alphabet, so lost or
    // shifted bytes show up. Length 3 gives "def".
    for (std::size_t i = 0; i < length; ++i) name += static_cast<char>('a' + (length + i) % 26);
    pictures.push_back(name);
    // Lengths divisible by 3 give a sound named like its picture, among them 0 and 255, so the
    // last sound is both the longest and renamed.
    if (length % 3 == 0) sounds.push_back(name);
    // Same length, but the leading "~" occurs in no picture's name, so this sound keeps its plain
    // field. Lengths that leave 2 give no sound.
    if (length % 3 == 1) sounds.push_back("~" + name.substr(1));
  }
  std::string expected = class_text({}, {});
  std::string picture_fields, picture_entries, sound_fields, sound_entries;
  for (const std::string& name : pictures) {
    picture_fields += "   [Embed(source = \"data/" + name + ".png\")] private static var embed_" + name + ":Class; \n";
    picture_entries += "   dict[\"" + name + "\"] = (new embed_" + name + ").bitmapData; \n";
  }
  for (const std::string& name : sounds) {
    // Decided by the "~" alone and not by sounds_named_like, so that the expected text does not
    // rest on the function under test.
    const std::string field = name.empty() || name[0] != '~' ? name + "$mp3" : name;
    sound_fields += "   [Embed(source = \"data/" + name + ".mp3\")] private static var embed_" + field + ":Class; \n";
    sound_entries += "   dict[\"" + name + "\"] = (new embed_" + field + ") as Sound; \n";
  }
  expected.insert(expected.find("\n\n  public static function loadPic"), picture_fields);
  // Searched for again because the insertion above has moved the place. The pictures must go in
  // first: they belong before the first line feed, the sounds after it.
  expected.insert(expected.find("\n\n  public static function loadPic") + 1, sound_fields);
  expected.insert(expected.find("  }//loadpic"), picture_entries);
  expected.insert(expected.find("  }//loadsnd"), sound_entries);
  const NameList picture_list = name_list(pictures);
  const NameList sound_list = name_list(sounds);
  // 4093 and 97 are primes, so piece ends drift through the lines instead of falling in step with
  // them; 1 puts an end after every byte.
  for (std::size_t piece_size : {class_write_size, std::size_t{4093}, std::size_t{97}, std::size_t{1}}) {
    std::string text;
    EXPECT_TRUE(write_class_text(TextSink{append_to, &text, piece_size}, picture_list, sound_list,
                                 sounds_named_like(pictures, sounds)));
    EXPECT_EQ(text, expected) << piece_size;
  }
}

TEST(ClassFile, ReplacesTheOldFileAndLeavesNothingElse) {
  TempDir dir;
  std::string path = dir.path + "/xData.as";
  { std::ofstream(path) << "old"; }
  // The last argument is empty because no picture is named "jump", so no sound needs a field of
  // its own.
  ASSERT_TRUE(write_class_file(path.c_str(), name_list({"hero", "tile_2"}), name_list({"jump"}), {}));
  // A stream in text mode turns line feeds into the platform's line ends, so the golden text is
  // converted before the comparison.
  EXPECT_EQ(file_text(path), as_written_in_text_mode(file_text(GOLDEN_DIR "/two_pictures_one_sound.as")));
  EXPECT_EQ(dir.entry_count(), 1u);
}

TEST(ClassFile, AFailedReplacementKeepsWhatWasThere) {
  TempDir dir;
  // A directory under the target's own name makes the replacement fail even where the user may
  // write anywhere.
  dir.add_directory("xData.as");
  std::string in_the_way = dir.path + "/xData.as";
  testing::internal::CaptureStderr();
  EXPECT_FALSE(write_class_file(in_the_way.c_str(), name_list({"hero"}), NameList{}, {}));
  // The second failure comes earlier, since the folder to write in does not exist. Both messages
  // land in one capture.
  EXPECT_FALSE(write_class_file((dir.path + "/missing/xData.as").c_str(), NameList{}, NameList{}, {}));
  std::string errors = testing::internal::GetCapturedStderr();
  // Checked up to the colon only, as the reason after it is the system's and differs between
  // platforms.
  EXPECT_NE(errors.find("as3embed: cannot write '" + in_the_way + "': "), std::string::npos) << errors;
  EXPECT_NE(errors.find("missing/xData.as': "), std::string::npos) << errors;
  EXPECT_TRUE(std::filesystem::is_directory(in_the_way));
  EXPECT_EQ(dir.entry_count(), 1u) << "no temporary file is left behind";
}

}  // namespace
