// Runs the whole program in this process with its allocations failing on
// cue: at each allocation once, and at each allocation and every one after
// it, so that running out of memory while telling of it is tried too.
// Whatever fails, the run ends with the class written or with one line and
// status 2, the earlier xData.as kept, and no temporary file left.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>

#include "directory_stream.h"
#include "file_text.h"
#include "run.h"
#include "system.h"
#include "temp_dir.h"
#ifndef _WIN32
#include "temporary_files.h"
#endif

namespace {

// Which allocations fail while `armed`: the `fail_at`-th (counted from 1),
// and with `persistent` every one after it too.
struct AllocationFaults {
  bool armed = false;
  bool persistent = false;
  long fail_at = 0;
  long count = 0;
};
AllocationFaults faults;

}  // namespace

// Every replaceable allocation function but the aligned ones (which nothing
// here uses) comes here: the ones a sanitizer's runtime would otherwise
// supply must not meet these deletes.
namespace {

void* allocate(std::size_t size) {
  if (faults.armed) {
    ++faults.count;
    if (faults.count == faults.fail_at || (faults.persistent && faults.count > faults.fail_at)) {
      throw std::bad_alloc();
    }
  }
  if (void* memory = std::malloc(size != 0 ? size : 1)) return memory;
  throw std::bad_alloc();
}

void* allocate_or_none(std::size_t size) noexcept {
  try {
    return allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate_or_none(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate_or_none(size); }
// GCC takes the frees below for ones of memory from the news above, which
// they are not: those news are these, and get their memory from malloc.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }

namespace {

const std::string old_class = "// a good xData.as from an earlier run\n";
const char* const entries[] = {"hero.png", "jump.mp3", "tile_2.png", "notes.txt", "boom.mp3"};

struct Outcome {
  int status;
  std::string errors;
  std::string klass;
  std::size_t entries;  // in the project folder: data/ and xData.as
  long allocations;
};

Outcome run_in(const TempDir& project, AllocationFaults plan) {
  { std::ofstream(project.path + "/xData.as", std::ios::binary) << old_class; }
  std::FILE* echo = std::tmpfile();
  char program[] = "as3embed";
  char* argv[] = {program, nullptr};
  testing::internal::CaptureStderr();
  faults = plan;
  faults.armed = true;
  const int status = run_as3embed(1, argv, echo);
  faults.armed = false;
  const std::string errors = testing::internal::GetCapturedStderr();
  std::fclose(echo);
  return Outcome{status, errors, file_text(project.path + "/xData.as"), project.entry_count(), faults.count};
}

// Both kinds of temporary file on POSIX: one with no name, and the named one
// of file systems without such files, which must not outlive the run.
const bool temporary_kinds[] = {
    true,
#ifndef _WIN32
    false,
#endif
};

TEST(AllocationFaults, EveryFailureEndsInTheClassOrOneLine) {
  TempDir project;
  project.add_directory("data");
  for (const char* entry : entries) project.add_file(std::string("data/") + entry);
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(project.path);

  const Outcome whole = run_in(project, AllocationFaults{});
  ASSERT_EQ(whole.status, 0) << whole.errors;
  ASSERT_NE(whole.klass, old_class);
  // (The capture reads standard error back in text mode: line feeds alone.)
  const std::string unopened = "as3embed: cannot open directory 'data': " +
                               system_error_text(ERROR_NOT_ENOUGH_MEMORY) +
                               "\nas3embed: no directory could be scanned, so xData.as was left as it was\n";
  const std::string scanning = "as3embed: out of memory while scanning, so xData.as was left as it was\n";
  const std::string writing = "as3embed: out of memory while writing, so xData.as was left as it was\n";
  bool failed_scanning = false, failed_writing = false;
  for (bool unnamed : temporary_kinds) {
#ifndef _WIN32
    unnamed_temporaries = unnamed;
#endif
    for (bool persistent : {false, true}) {
      for (long fail_at = 1;; ++fail_at) {
        const Outcome got = run_in(project, AllocationFaults{false, persistent, fail_at, 0});
        if (got.allocations < fail_at) break;  // nothing failed: every allocation was tried
        const std::string where = std::string(unnamed ? "unnamed" : "named") + (persistent ? ", from" : ", at") +
                                  " allocation " + std::to_string(fail_at);
        EXPECT_EQ(got.entries, 2u) << "a temporary file was left, " << where;
        if (got.status == 0) {
          EXPECT_EQ(got.klass, whole.klass) << where;
          EXPECT_EQ(got.errors, "") << where;
          continue;
        }
        EXPECT_EQ(got.status, 2) << where;
        EXPECT_EQ(got.klass, old_class) << where;
        failed_scanning = failed_scanning || got.errors == scanning;
        failed_writing = failed_writing || got.errors == writing;
        const bool one_line = got.errors == scanning || got.errors == writing;
        // The stream's own allocation fails as "none", which the scan tells.
        EXPECT_TRUE(one_line || got.errors == unopened) << where << ": " << got.errors;
      }
    }
  }
#ifndef _WIN32
  unnamed_temporaries = true;
#endif
  // Failures that never reached both phases would show little.
  EXPECT_TRUE(failed_scanning && failed_writing);
  std::filesystem::current_path(previous);
}

}  // namespace
