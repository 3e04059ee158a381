// The Windows replacement on the real disk: which temporary files of
// earlier runs it removes, and a read-only target.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "replace_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>

#include "diagnostics.h"
#include "file_text.h"
#include "system.h"
#include "temp_dir.h"
#include "temporary_files.h"

namespace {

// No process has this id: ids are multiples of four below 2^32.
constexpr unsigned long gone_process = 999999999;

// The 64 random bits are written as sixteen lower-case hex digits, lowest digit first:
// 0xfedcba9876543210 becomes 0123456789abcdef. The process id before them is plain decimal.
TEST(TemporaryName, HoldsTheProcessIdAndTheRandomBits) {
  EXPECT_EQ(temporary_name("d\\xData.as", 228, 0xfedcba9876543210u), "d\\xData.as.228-0123456789abcdef.tmp");
}

// Each file that must survive fails one condition: its handle is open, its process id is that of
// this running test, it is a directory, or its name departs from the pattern by too few hex
// digits, a process id that is no number, or text after .tmp.
TEST(StaleTemporaries, OnlyFilesOfEndedRunsThatWindowsLetsGoAreRemoved) {
  TempDir dir;
  const std::string target = dir.path + "\\xData.as";
  const std::string stale = temporary_name(target, gone_process, 1);
  const std::string open_elsewhere = temporary_name(target, gone_process, 2);
  const std::string ours = temporary_name(target, GetCurrentProcessId(), 3);
  const std::string folder = temporary_name(target, gone_process, 4);
  const std::string others[] = {"xData.as.999999999-0123.tmp", "xData.as.x-0123456789abcdef.tmp",
                                "xData.as.999999999-0123456789abcdef.tmp.bak"};
  // The helpers take names relative to the folder, so the folder and its backslash are cut off.
  for (const std::string& path : {stale, open_elsewhere, ours}) dir.add_file(path.substr(dir.path.size() + 1));
  dir.add_directory(folder.substr(dir.path.size() + 1));
  for (const std::string& name : others) dir.add_file(name);
  // Without FILE_SHARE_DELETE in the share mode, Windows refuses to delete the file while this
  // handle is open.
  HANDLE held = CreateFileA(open_elsewhere.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);

  remove_stale_temporaries(target);
  EXPECT_FALSE(std::filesystem::exists(stale));
  EXPECT_TRUE(std::filesystem::exists(open_elsewhere));
  EXPECT_TRUE(std::filesystem::exists(ours));
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  for (const std::string& name : others) EXPECT_TRUE(std::filesystem::exists(dir.path + "\\" + name)) << name;
  // Closed before dir goes out of scope, since its destructor could not delete a file still held.
  CloseHandle(held);
}

// Every line feed goes as CR LF, in pieces of any size: a piece of line
// feeds alone doubles, and lines cross the layer's own pieces.
TEST(Replacement, WritesEachLineFeedAsCrLf) {
  std::string lines;
  for (int i = 0; lines.size() < 300000; ++i) lines += std::string(static_cast<std::size_t>(i % 97), 'x') + "\n";
  // The 70000 line feeds grow to 140000 bytes. After 65535 letters, the first line feed is the
  // last byte of a 65536-byte piece and the second starts the next.
  const std::string texts[] = {"", "a", "\n", "no line feed at the end", std::string(70000, '\n'),
                               std::string(65535, 'y') + "\n\n", lines};
  for (const std::string& text : texts) {
    // The largest size hands over each text in one call; 7 splits lines at shifting places.
    for (std::size_t piece : {std::size_t{1} << 16, std::size_t{7}, std::size_t{1} << 20}) {
      TempDir dir;
      const std::string target = dir.path + "\\xData.as";
      std::string why;
      ReplacementFile* file = begin_replacement(target.c_str(), &why);
      ASSERT_NE(file, nullptr) << why;
      // The empty text makes no write call at all, so its commit must still produce an empty file.
      for (std::size_t at = 0; at < text.size(); at += piece) {
        ASSERT_TRUE(write_replacement(file, text.data() + at, std::min(piece, text.size() - at)));
      }
      ASSERT_TRUE(commit_replacement(file, &why)) << why;
      EXPECT_EQ(file_text(target), as_written_in_text_mode(text)) << text.size() << " bytes in pieces of " << piece;
    }
  }
}

// A folder in the way is told as on POSIX, before anything is written.
TEST(Replacement, AFolderNamedLikeTheTargetIsTold) {
  TempDir dir;
  dir.add_directory("xData.as");
  std::string why;
  EXPECT_EQ(begin_replacement((dir.path + "\\xData.as").c_str(), &why), nullptr);
  EXPECT_EQ(why, errno_text(EISDIR));
  EXPECT_EQ(dir.entry_count(), 1u);
}

// The refusal must come from begin_replacement, before any content is written, and the single
// remaining entry shows that no temporary file stays behind.
TEST(Replacement, AReadOnlyTargetIsRefusedAtOnce) {
  TempDir dir;
  dir.add_file("xData.as");
  const std::string target = dir.path + "\\xData.as";
  ASSERT_TRUE(SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_READONLY));
  std::string why;
  EXPECT_EQ(begin_replacement(target.c_str(), &why), nullptr);
  EXPECT_EQ(why, system_error_text(ERROR_ACCESS_DENIED));
  EXPECT_EQ(dir.entry_count(), 1u);
  // DeleteFile refuses a read-only file, so the attribute is cleared before the destructor of dir
  // removes the folder.
  SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_NORMAL);
}

}  // namespace
