// An interrupt while the class file is being written: the temporary file
// goes, the earlier xData.as stays, and the process still ends by the signal.
// The death tests fork (the default style), so the child works in the
// parent's temporary folder, which the parent then checks.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "file_text.h"
#include "replacement_file.h"
#include "temp_dir.h"
#include "temporary_files.h"

namespace {

// Both kinds of temporary file: one with no name, and the named one of file
// systems without such files, which the interrupt must remove.
TEST(InterruptDeathTest, RemovesTheTemporaryFileAndKeepsTheOldOne) {
  for (bool unnamed : {true, false}) {
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
      unnamed_temporaries = unnamed;
      TempDir dir;
      const std::string target = dir.path + "/xData.as";
      { std::ofstream(target) << "old"; }
      EXPECT_EXIT(
          {
            std::string why;
            ReplacementFile* file = begin_replacement(target.c_str(), &why);
            if (file == nullptr) std::_Exit(3);
            if (!unnamed_temporaries && file->temporary_path.empty()) std::_Exit(5);  // not the named kind
            write_replacement(file, "half a class", 12);
            std::raise(signal_number);
            std::_Exit(4);
          },
          testing::KilledBySignal(signal_number), "")
          << "signal " << signal_number;
      EXPECT_EQ(file_text(target), "old");
      EXPECT_EQ(dir.entry_count(), 1u) << "a temporary file was left after signal " << signal_number
                                       << (unnamed ? " (unnamed)" : " (named)");
    }
  }
  unnamed_temporaries = true;
}

TEST(InterruptDeathTest, AnIgnoredInterruptStaysIgnored) {
  TempDir dir;
  const std::string target = dir.path + "/xData.as";
  EXPECT_EXIT(
      {
        std::signal(SIGHUP, SIG_IGN);
        std::string why;
        ReplacementFile* file = begin_replacement(target.c_str(), &why);
        if (file == nullptr) std::_Exit(3);
        std::raise(SIGHUP);
        std::_Exit(commit_replacement(file, &why) ? 0 : 5);
      },
      testing::ExitedWithCode(0), "");
  EXPECT_EQ(file_text(target), "");
  EXPECT_EQ(dir.entry_count(), 1u);
}

}  // namespace
