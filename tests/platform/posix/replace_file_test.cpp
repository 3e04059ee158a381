// The POSIX replacement on the real disk: the stale temporary files it
// removes and those it must leave, and what the new file keeps of the old.
#include "replacement_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "file_text.h"
#include "temp_dir.h"
#include "temporary_files.h"

namespace {

bool replace(const std::string& target, const std::string& text, std::string* why) {
  ReplacementFile* file = begin_replacement(target.c_str(), why);
  if (file == nullptr) return false;
  EXPECT_TRUE(write_replacement(file, text.data(), text.size()));
  return commit_replacement(file, why);
}

TEST(TemporaryName, IsFreshEachTimeAndBesideTheTarget) {
  const std::string a = temporary_name("dir/xData.as"), b = temporary_name("dir/xData.as");
  EXPECT_NE(a, b);
  EXPECT_EQ(a.rfind("dir/xData.as.", 0), 0u) << a;
  EXPECT_EQ(a.size(), std::string("dir/xData.as.").size() + 16 + 4) << a;
  EXPECT_EQ(a.substr(a.size() - 4), ".tmp");
}

// A process blocked opening `fifo` for writing, until something opens it
// for reading: returned once it waits there (Linux names the place it
// sleeps in), or after a while where that cannot be read.
pid_t blocked_writer(const std::string& fifo) {
  const pid_t child = fork();
  if (child == 0) {
    const int fd = open(fifo.c_str(), O_WRONLY);
    _exit(fd >= 0 ? 0 : 1);
  }
  for (int tries = 0; tries < 1000 && file_text("/proc/" + std::to_string(child) + "/wchan") != "wait_for_partner";
       ++tries) {
    usleep(5000);
  }
  return child;
}

// Only the unlocked regular files of our own naming go: a live run's file,
// in any namespace, keeps its lock until its rename. Nothing else named so
// is opened: a FIFO would let a writer blocked on it through.
TEST(StaleTemporaries, OnlyUnlockedFilesOfOurNamingGo) {
  TempDir dir;
  const std::string target = dir.path + "/xData.as";
  const std::string stale = temporary_name(target), live = temporary_name(target);
  const std::string folder_of_ours = temporary_name(target), link_of_ours = temporary_name(target);
  { std::ofstream(stale) << "killed"; }
  { std::ofstream(live) << "writing"; }
  int held = open(live.c_str(), O_RDONLY);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  ASSERT_EQ(mkdir(folder_of_ours.c_str(), 0755), 0);
  ASSERT_EQ(symlink(stale.c_str(), link_of_ours.c_str()), 0);
  const char* kept_names[] = {"xData.as.0123456789abcdeg.tmp", "xData.as.0123456789abcdef.tmp~",
                              "xData.as.12345-0.tmp", "other.as.0123456789abcdef.tmp"};
  for (const char* name : kept_names) dir.add_file(name);
  const std::string fifo_of_ours = temporary_name(target);
  ASSERT_EQ(mkfifo(fifo_of_ours.c_str(), 0600), 0);
  const pid_t writer = blocked_writer(fifo_of_ours);
  ASSERT_GT(writer, 0);
  // Another user's file, where the test may make one.
  const std::string others = temporary_name(target);
  { std::ofstream(others) << "not ours"; }
  const bool others_made = geteuid() == 0 && chown(others.c_str(), 65534, 65534) == 0;

  remove_stale_temporaries(target);
  EXPECT_FALSE(std::filesystem::exists(stale));
  EXPECT_EQ(file_text(live), "writing");
  EXPECT_TRUE(std::filesystem::is_directory(folder_of_ours));
  EXPECT_TRUE(std::filesystem::is_symlink(link_of_ours));
  for (const char* name : kept_names) EXPECT_TRUE(std::filesystem::exists(dir.path + "/" + name)) << name;
  EXPECT_TRUE(std::filesystem::is_fifo(fifo_of_ours));
  if (others_made) {
    EXPECT_EQ(file_text(others), "not ours");
  }
  // An open for reading would have let the writer finish by now.
  usleep(200000);
  int status = 0;
  EXPECT_EQ(waitpid(writer, &status, WNOHANG), 0) << "the FIFO was opened";
  const int reader = open(fifo_of_ours.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_EQ(waitpid(writer, &status, 0), writer);
  close(reader);
  std::filesystem::remove(fifo_of_ours);
  if (others_made) std::filesystem::remove(others);
  close(held);

  // Once its run has ended, the live file is stale too; a replacement
  // cleans up on its way.
  std::string why;
  ASSERT_TRUE(replace(target, "new", &why)) << why;
  EXPECT_FALSE(std::filesystem::exists(live));
  EXPECT_EQ(file_text(target), "new");
}

TEST(Replacement, KeepsThePermissionBitsOfTheOldFile) {
  TempDir dir;
  const std::string target = dir.path + "/xData.as";
  for (mode_t mode : {0600, 0640, 0664, 0604}) {
    { std::ofstream(target) << "old"; }
    ASSERT_EQ(chmod(target.c_str(), mode), 0);
    std::string why;
    ASSERT_TRUE(replace(target, "new", &why)) << why;
    struct stat now {};
    ASSERT_EQ(stat(target.c_str(), &now), 0);
    EXPECT_EQ(now.st_mode & 0777, mode);
    EXPECT_EQ(file_text(target), "new");
  }
  EXPECT_EQ(dir.entry_count(), 1u);
}

TEST(Replacement, ALinkNamedLikeTheTargetIsReplacedNotWrittenThrough) {
  TempDir dir;
  const std::string target = dir.path + "/xData.as", pointed = dir.path + "/elsewhere";
  { std::ofstream(pointed) << "keep"; }
  ASSERT_EQ(chmod(pointed.c_str(), 0444), 0);
  ASSERT_EQ(symlink(pointed.c_str(), target.c_str()), 0);
  std::string why;
  ASSERT_TRUE(replace(target, "new", &why)) << why;
  EXPECT_FALSE(std::filesystem::is_symlink(target));
  EXPECT_EQ(file_text(target), "new");
  EXPECT_EQ(file_text(pointed), "keep");
}

}  // namespace
