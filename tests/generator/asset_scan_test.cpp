/*
 * Checks how entry names are sorted into pictures, sounds and odd endings, and how a directory
 * scan feeds that sorting. The scan tests build real temporary directories, send the echo to a
 * temporary stream, then compare the echoed text, the name lists and the per-directory records.
 * Error messages are captured from standard error and compared whole, so a change of wording in
 * the scanner must be made here too.
 */
#include "asset_scan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "diagnostics.h"
#include "directory_stream.h"
#include "file_text.h"
#include "name_lists.h"
#include "system.h"
#include "temp_dir.h"

namespace {

// The reason given for a directory that does not exist.
std::string missing_reason() {
#ifdef _WIN32
  // Windows' own words for "path not found", whichever language they are in.
  return system_error_text(ERROR_PATH_NOT_FOUND);
#else
  // The usual strerror text for ENOENT in the C locale.
  return "No such file or directory";
#endif
}

TEST(ClassifyEntry, OnlyTheExactEndingCounts) {
  struct Case {
    const char* name;
    Names pictures;
    Names sounds;
    Names odd_endings;  // kept whole, to be told about
  };
  // The ending is cut off once and from the end only, so "a.mp3.png" is the picture "a.mp3" and a
  // bare ".png" is a picture with an empty name. An ending in the wrong case goes to odd_endings
  // whole, and only if it is the last thing in the name.
  const Case cases[] = {
      {"hero.png", {"hero"}, {}, {}},
      {"jump.mp3", {}, {"jump"}, {}},
      {".png", {""}, {}, {}},
      {".mp3", {}, {""}, {}},
      {"my sprite.png", {"my sprite"}, {}, {}},
      {"a.mp3.png", {"a.mp3"}, {}, {}},
      {"a.PNG.png", {"a.PNG"}, {}, {}},
      {"hero.png.bak", {}, {}, {}},
      {"Logo.PNG", {}, {}, {"Logo.PNG"}},
      {"song.Mp3", {}, {}, {"song.Mp3"}},
      {"x.pNg", {}, {}, {"x.pNg"}},
      {".MP3", {}, {}, {".MP3"}},
      {"a.PNG.bak", {}, {}, {}},
      // Bytes that only look like an ending once their 0x20 bit is set.
      {"x\x0epng", {}, {}, {}},
      {"x.MP\x13", {}, {}, {}},
      {"x\x0eMp\x13", {}, {}, {}},
      {"png", {}, {}, {}},
      {"PNG", {}, {}, {}},
      {".", {}, {}, {}},
      {"readme.txt", {}, {}, {}},
  };
  for (const Case& c : cases) {
    // Fresh lists for each case, so that a name put into a wrong list shows up against the
    // expected empty one.
    AssetLists assets;
    classify_entry(c.name, &assets);
    EXPECT_EQ(names_in(assets.picture_names), c.pictures) << c.name;
    EXPECT_EQ(names_in(assets.sound_names), c.sounds) << c.name;
    EXPECT_EQ(names_in(assets.odd_endings), c.odd_endings) << c.name;
  }
}

TEST(ScanDirectory, EchoesEveryEntryAndAppendsInOrder) {
  TempDir dir;
  // Created out of order on purpose: the expected text below has the entries sorted.
  for (const char* name : {"b.png", "a.png", "jump.mp3", "notes.txt", "hero.png.bak"}) dir.add_file(name);
  // A directory is classified by its name like a file, so "folder" is expected among the pictures.
  dir.add_directory("folder.png");

  std::FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  Echo echo = start_echo(out);
  AssetLists assets;
  // A name already present makes the first scan's pictures start at 1, which shows that scans
  // append rather than start over.
  add_name(&assets.picture_names, "earlier");
  ASSERT_TRUE(scan_directory(dir.path.c_str(), &assets, &echo));
  ASSERT_TRUE(scan_directory(dir.path.c_str(), &assets, &echo));
  ASSERT_TRUE(finish_echo(&echo));

  std::string once = ".\n..\na.png\nb.png\nfolder.png\nhero.png.bak\njump.mp3\nnotes.txt\n";
  EXPECT_EQ(stream_text(out), once + once);
  std::fclose(out);
  EXPECT_EQ(names_in(assets.picture_names), (Names{"earlier", "a", "b", "folder", "a", "b", "folder"}));
  EXPECT_EQ(names_in(assets.sound_names), (Names{"jump", "jump"}));
  // Each scan records where its entries start.
  ASSERT_EQ(assets.directories.size(), 2u);
  EXPECT_EQ(assets.directories[0].path, dir.path);
  EXPECT_EQ(assets.directories[0].first_picture, 1u);
  EXPECT_EQ(assets.directories[0].first_sound, 0u);
  EXPECT_EQ(assets.directories[1].path, dir.path);
  // One earlier name and the three pictures of the first scan (a, b, folder) make 4; the first
  // scan's one sound makes first_sound 1.
  EXPECT_EQ(assets.directories[1].first_picture, 4u);
  EXPECT_EQ(assets.directories[1].first_sound, 1u);
}

// The record of one scan of `path`, made after a sound from elsewhere, so
// that the directory's own counts do not start at zero.
ScannedDirectory record_of_scan(const std::string& path) {
  AssetLists assets;
  add_name(&assets.sound_names, "earlier");
  std::FILE* out = std::tmpfile();
  Echo echo = start_echo(out);
  EXPECT_TRUE(scan_directory(path.c_str(), &assets, &echo));
  finish_echo(&echo);
  std::fclose(out);
  // Returned by value, because the lists that hold the record end with this function.
  return assets.directories.at(0);
}

// The warnings name a directory's first asset, which the lists alone cannot tell.
TEST(ScanDirectory, RecordsWhetherTheFirstAssetWasASound) {
  struct Case {
    std::vector<const char*> files;
    bool sound_first;
  };
  // In the third case neither the text file nor the odd ending "A.PNG" counts as an asset, so
  // b.mp3 comes first. A directory with no asset at all gives false.
  const Case cases[] = {
      {{"a.mp3", "b.png"}, true},
      {{"a.png", "b.mp3"}, false},
      {{"a.txt", "A.PNG", "b.mp3", "c.png"}, true},
      {{"a.txt"}, false},
  };
  for (const Case& c : cases) {
    TempDir dir;
    for (const char* name : c.files) dir.add_file(name);
    EXPECT_EQ(record_of_scan(dir.path).sound_first, c.sound_first) << c.files[0];
  }
}

TEST(ScanDirectory, MissingDirectoryIsReportedAndAddsNothing) {
  TempDir dir;
  // A child of a new, empty directory, so the path cannot exist by accident.
  std::string missing = dir.path + "/missing";
  std::FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  Echo echo = start_echo(out);
  AssetLists assets;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(scan_directory(missing.c_str(), &assets, &echo));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "as3embed: cannot open directory '" + missing + "': " + missing_reason() + "\n");
  // The failed scan must not spoil the echo: the output is still sound, merely empty.
  EXPECT_TRUE(finish_echo(&echo));
  EXPECT_EQ(stream_text(out), "");
  std::fclose(out);
  EXPECT_EQ(name_count(assets.picture_names), 0u);
  EXPECT_EQ(name_count(assets.sound_names), 0u);
  // No record either, so a later reader of the records does not meet a directory without entries.
  EXPECT_TRUE(assets.directories.empty());
}

// Arguments stay paths, but one that looks like an option and names nothing
// gets a line on how the tool is used.
TEST(ScanDirectory, AMissingDashArgumentAddsTheUsage) {
  TempDir dir;
  std::FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  Echo echo = start_echo(out);
  AssetLists assets;
  const std::string note =
      "as3embed: note: as3embed " AS3EMBED_VERSION " takes no options; every argument is a directory to scan. "
      "Usage: as3embed [DIRECTORY ...]\n";
  struct Case {
    std::string path;
    std::string errors;
  };
  // The usage follows only when the argument itself begins with a dash. In the third case the dash
  // begins just the last part of the path, so the error stands alone.
  const Case cases[] = {
      {"--help", "as3embed: cannot open directory '--help': " + missing_reason() + "\n" + note},
      {"-", "as3embed: cannot open directory '-': " + missing_reason() + "\n" + note},
      {dir.path + "/-v", "as3embed: cannot open directory '" + dir.path + "/-v': " + missing_reason() + "\n"},
  };
  for (const Case& c : cases) {
    testing::internal::CaptureStderr();
    EXPECT_FALSE(scan_directory(c.path.c_str(), &assets, &echo));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.errors);
  }
  // Once the directory exists, the same path that failed above scans without a word.
  dir.add_directory("-v");
  testing::internal::CaptureStderr();
  EXPECT_TRUE(scan_directory((dir.path + "/-v").c_str(), &assets, &echo));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  std::fclose(out);
}

}  // namespace
