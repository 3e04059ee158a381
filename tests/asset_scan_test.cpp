/*
 * Checks how entry names are sorted into pictures and sounds, and what a scan of a folder echoes,
 * collects and reports. The first test hands names straight to classify_entry; the others run
 * scan_directory on a TempDir path, with the echo sent to a std::tmpfile that is read back after
 * finish_echo.
 */
#include "asset_scan.h"

#include <gtest/gtest.h>

#include <string>

#include "diagnostics.h"
#include "directory_stream.h"
#include "file_text.h"
#include "name_lists.h"
#include "temp_dir.h"

namespace {

TEST(ClassifyEntry, OnlyTheExactEndingCounts) {
  struct Case {
    const char* name;
    Names pictures;
    Names sounds;
  };
  // An ending with nothing before it still gives a name, the empty one; "a.mp3.png" loses only its
  // last ending, and capitals match neither kind.
  const Case cases[] = {
      {"hero.png", {"hero"}, {}},
      {"jump.mp3", {}, {"jump"}},
      {".png", {""}, {}},
      {".mp3", {}, {""}},
      {"my sprite.png", {"my sprite"}, {}},
      {"a.mp3.png", {"a.mp3"}, {}},
      {"hero.png.bak", {}, {}},
      {"Logo.PNG", {}, {}},
      {"song.Mp3", {}, {}},
      {"png", {}, {}},
      {".", {}, {}},
      {"readme.txt", {}, {}},
  };
  // New lists for each row, so that no name carries over from the row before.
  for (const Case& c : cases) {
    AssetLists assets;
    classify_entry(c.name, &assets);
    EXPECT_EQ(names_in(assets.picture_names), c.pictures) << c.name;
    EXPECT_EQ(names_in(assets.sound_names), c.sounds) << c.name;
  }
}

TEST(ScanDirectory, EchoesEveryEntryAndAppendsInOrder) {
  TempDir dir;
  // Made out of order, b before a, while the echo is expected sorted.
  for (const char* name : {"b.png", "a.png", "jump.mp3", "notes.txt", "hero.png.bak"}) dir.add_file(name);
  // A folder with a picture's ending is expected among the pictures: the name alone decides.
  dir.add_directory("folder.png");

  std::FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  Echo echo = start_echo(out);
  AssetLists assets;
  // Must stay in front, which shows that a scan appends and does not clear the list.
  add_name(&assets.picture_names, "earlier");
  ASSERT_TRUE(scan_directory(dir.path.c_str(), &assets, &echo));
  // The second scan of the same folder must repeat each name: duplicates are kept.
  ASSERT_TRUE(scan_directory(dir.path.c_str(), &assets, &echo));
  ASSERT_TRUE(finish_echo(&echo));

  // "." and ".." are echoed too, though they end up in neither list.
  std::string once = ".\n..\na.png\nb.png\nfolder.png\nhero.png.bak\njump.mp3\nnotes.txt\n";
  EXPECT_EQ(stream_text(out), once + once);
  std::fclose(out);
  EXPECT_EQ(names_in(assets.picture_names), (Names{"earlier", "a", "b", "folder", "a", "b", "folder"}));
  EXPECT_EQ(names_in(assets.sound_names), (Names{"jump", "jump"}));
}

TEST(ScanDirectory, MissingDirectoryIsReportedAndAddsNothing) {
  TempDir dir;
  std::string missing = dir.path + "/missing";
  std::FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  Echo echo = start_echo(out);
  AssetLists assets;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(scan_directory(missing.c_str(), &assets, &echo));
#ifdef _WIN32
  // Windows' own words for "path not found", whichever language they are in.
  const std::string reason = system_error_text(ERROR_PATH_NOT_FOUND);
#else
  const std::string reason = "No such file or directory";
#endif
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "as3embed: cannot open directory '" + missing + "': " + reason + "\n");
  // The failed scan must leave the echo usable and empty, its message going to standard error
  // alone.
  EXPECT_TRUE(finish_echo(&echo));
  EXPECT_EQ(stream_text(out), "");
  std::fclose(out);
  EXPECT_EQ(name_count(assets.picture_names), 0u);
  EXPECT_EQ(name_count(assets.sound_names), 0u);
}

}  // namespace
