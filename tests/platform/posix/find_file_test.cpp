#include "find_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "directory_stream.h"
#include "search_folder.h"
#include "temp_dir.h"

#if defined(AS3EMBED_READS_DIRENTS) && !defined(AS3EMBED_PROGRAM_USES_READDIR)
#define AS3EMBED_RECORDS_STAND_IN 1
#include <sys/syscall.h>

#include <cstring>

// Which of "." and ".." the kernel's listings leave out here, as some file
// systems in user space do: 1 ".", 2 "..", 3 both, and 4 none, but listed
// after the others. The search's own reads come through this definition,
// which takes the C library's place.
static int dots_left_out = 0;

extern "C" ssize_t getdents64(int fd, void* buffer, size_t length) noexcept {
  const long got = syscall(SYS_getdents64, fd, buffer, length);
  if (got <= 0 || dots_left_out == 0) return got;
  char* const records = static_cast<char*>(buffer);
  std::vector<char> others, dots;
  for (std::size_t at = 0; at < static_cast<std::size_t>(got);) {
    const dirent64* const entry = reinterpret_cast<const dirent64*>(records + at);
    const char* const record = records + at;
    at += entry->d_reclen;
    const int dot = std::strcmp(entry->d_name, ".") == 0 ? 1 : std::strcmp(entry->d_name, "..") == 0 ? 2 : 0;
    if (dot != 0 && (dots_left_out & dot) != 0) continue;
    (dot != 0 ? dots : others).insert((dot != 0 ? dots : others).end(), record, record + entry->d_reclen);
  }
  // (A read left empty reads as the end: the folders here take one read.)
  others.insert(others.end(), dots.begin(), dots.end());
  if (!others.empty()) std::memcpy(records, others.data(), others.size());
  return static_cast<ssize_t>(others.size());
}
#endif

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
  do {
    // The length the record tells, which the stream takes for the name's.
    EXPECT_EQ(data.name_length, std::strlen(data.cFileName)) << data.cFileName;
    names.emplace_back(data.cFileName);
  } while (FindNextFileA(search, &data));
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
  // Letters compare as upper case, so "_" (0x5F) follows "Z" (0x5A) and "abcdefgh_" follows
  // "ABCDEFGHb". Bytes only break ties, as with "A" before "a". The dots lead although "+" is a
  // smaller byte than ".".
  const std::vector<std::string> expected = {
      ".",        "..",        "+",         "-x",        "10",        "9",
      "A",        "a",         "abcdefgh",  "abcdefghA", "abcdefgha", "ABCDEFGHb",
      "abcdefgh_", "B",        "b",         "dir.png",   "Zz",        "zz.png",
      "_u",       "~",         "\xc3\xa9.png"};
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
  // The first component of the temporary folder's absolute path, which the root must list:
  // "/tmp/abc" gives "tmp".
  const std::string top = dir.path.substr(1, dir.path.find('/', 1) - 1);
  struct Case {
    std::string path;
    std::string listed;  // a name the folder meant holds
    std::size_t count;   // of its entries; 0 for the root, whatever it holds
  };
  // Counts include "." and "..": each inner folder has one file, making 3, and the top has "x" and
  // "x\", making 4.
  const Case cases[] = {
      {"x\\", "in_backslash", 3}, {dir.path + "/x\\", "in_backslash", 3},
      {"x", "in_x", 3},            {"x/", "in_x", 3},
      {"./x//", "in_x", 3},        {"", "x\\", 4},
      {".", "x\\", 4},             {"/", top, 0},
  };
  // With a null buffer getcwd allocates the result, so it is freed at the end, once the current
  // folder has been restored.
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
  // The backslash case expects ENOENT, not ENOTDIR, because "plain" is not taken as the folder
  // there.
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

// The name's length comes from the kernel's record, padded to whole words
// after its NUL: every length across a few words, every one whole.
TEST(FindFile, NamesOfEveryLengthComeWhole) {
  TempDir dir;
  std::vector<std::string> expected = {".", ".."};
  for (std::size_t length = 1; length <= 40; ++length) expected.push_back(std::string(length, 'n'));
  for (std::size_t i = 2; i < expected.size(); ++i) dir.add_file(expected[i]);
  EXPECT_EQ(list(dir.path + "/*"), expected);
}

#ifdef AS3EMBED_RECORDS_STAND_IN
// A listing without "." or ".." (or both), or with them last, yields the
// dots it has first and the others in order; an empty one is a search that
// finds nothing, and a stream already spent.
TEST(FindFile, DotsThatTheFolderLeavesOutAreNotYielded) {
  TempDir dir;
  dir.add_file("a");
  dir.add_file("-x");
  struct Case {
    int left_out;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {1, {"..", "-x", "a"}}, {2, {".", "-x", "a"}}, {3, {"-x", "a"}}, {4, {".", "..", "-x", "a"}}};
  for (const Case& c : cases) {
    dots_left_out = c.left_out;
    EXPECT_EQ(list(dir.path + "/*"), c.names) << "left out: " << c.left_out;
  }
  TempDir empty;
  dots_left_out = 3;
  DWORD reason = 0;
  EXPECT_TRUE(list(empty.path + "/*", &reason).empty());
  EXPECT_EQ(reason, ERROR_FILE_NOT_FOUND);
  DirectoryStream* stream = open_directory(empty.path.c_str());
  dots_left_out = 0;
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(read_directory(stream), nullptr);
  EXPECT_EQ(stream->read_error, 0u);
  close_directory(stream);
}
#endif

TEST(FindFile, LongestNamesComeWhole) {
  TempDir dir;
  std::string longest(255, 'n');
  dir.add_file(longest);
  std::vector<std::string> names = list(dir.path + "/*");
  ASSERT_EQ(names.size(), 3u);
  EXPECT_EQ(names[2], longest);
}

#ifdef AS3EMBED_SEARCH_CURSOR
// The stream takes most entries inline from the search's cursor and leaves
// the rest to FindNextFileA: either way, in turns on one search too, the
// names and lengths are those FindNextFileA alone gives. Names of every
// length up to the longest, and a listing large enough to be read ahead.
TEST(FindFile, InlineReadsGiveWhatFindNextFileAGives) {
  TempDir lengths;
  for (std::size_t length = 1; length <= 255; ++length) lengths.add_file(std::string(length, 'a' + length % 26));
  TempDir large;
  for (int i = 0; i < 8300; ++i) large.add_file("n" + std::to_string(i * 7919 % 10007));
  for (const TempDir* dir : {&lengths, &large}) {
    const std::vector<std::string> expected = list(dir->path + "/*");
    std::vector<std::string> by_stream;
    DirectoryStream* stream = open_directory(dir->path.c_str());
    ASSERT_NE(stream, nullptr);
    for (DirectoryEntry* entry = read_directory(stream); entry != nullptr; entry = read_directory_after_entry(stream)) {
      EXPECT_EQ(entry->length, std::strlen(entry->name)) << entry->name;
      by_stream.emplace_back(entry->name, entry->length);
    }
    EXPECT_EQ(stream->read_error, 0u);
    close_directory(stream);
    EXPECT_EQ(by_stream, expected);
    std::vector<std::string> in_turns;
    WIN32_FIND_DATAA data;
    HANDLE search = FindFirstFileA((dir->path + "/*").c_str(), &data);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    bool inline_turn = false;
    do {
      EXPECT_EQ(data.name_length, std::strlen(data.cFileName));
      in_turns.emplace_back(data.cFileName);
      inline_turn = !inline_turn;
    } while (inline_turn ? find_next_file(search, &data) : FindNextFileA(search, &data));
    EXPECT_NE(FindClose(search), 0);
    EXPECT_EQ(in_turns, expected);
  }
}
#endif

}  // namespace
