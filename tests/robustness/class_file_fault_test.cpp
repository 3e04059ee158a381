// Fails the class writer's writes one at a time, through its write seam, at
// every call it makes: the disk faults that no system call gives on cue.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include "class_file.h"
#include "file_text.h"
#include "name_lists.h"
#include "temp_dir.h"
#include "temporary_files.h"

namespace {

const NameList pictures = name_list({"hero", "%s%n", ""});
const NameList sounds = name_list({"jump", "a b"});
const std::vector<std::uint32_t> no_renamed;  // no sound is named like a picture here
// Pieces of an odd size, so that failures fall inside templates and names.
const std::size_t piece_size = 7;

// A class that the file writer hands over in several pieces.
NameList many_names(char kind) {
  NameList list;
  for (int i = 0; i < 1500; ++i) add_name(&list, std::string(1, kind) + std::to_string(i));
  return list;
}
const NameList many_pictures = many_names('p');
const NameList many_sounds = many_names('s');

// A write function that fails its `fail_at`-th call with `reason` and
// passes the others on to the stream; `calls` counts every call.
struct FaultPlan {
  int fail_at = 0;
  int reason = 0;
  int calls = 0;
  std::string written;  // what reached the sink, in order
};
FaultPlan plan;

bool record(void*, const char* bytes, std::size_t length) {
  if (++plan.calls == plan.fail_at) {
    errno = plan.reason;
    return false;
  }
  plan.written.append(bytes, length);
  return true;
}

bool faulty_replacement_write(void* file, const char* bytes, std::size_t length) {
  if (++plan.calls == plan.fail_at) {
    errno = plan.reason;
    return false;
  }
  return write_to_replacement(file, bytes, length);
}

std::string whole_text(const NameList& pictures, const NameList& sounds, std::size_t piece) {
  plan = FaultPlan{};
  EXPECT_TRUE(write_class_text(TextSink{record, nullptr, piece}, pictures, sounds, no_renamed));
  EXPECT_EQ(static_cast<std::size_t>(plan.calls), (plan.written.size() + piece - 1) / piece);
  return plan.written;
}

TEST(WriteSeam, CarriesTheExactTextOfTheStreamWriter) {
  std::FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  ASSERT_TRUE(write_class_text(file_sink(out), pictures, sounds, no_renamed));
  EXPECT_EQ(whole_text(pictures, sounds, piece_size), stream_text(out));
  std::fclose(out);
}

TEST(WriteSeam, TheWriterStopsAtTheFailedCall) {
  const std::string whole = whole_text(pictures, sounds, piece_size);
  const int all_calls = plan.calls;
  std::size_t previous_size = 0;
  for (int fail_at = 1; fail_at <= all_calls; ++fail_at) {
    plan = FaultPlan{fail_at, ENOSPC, 0, {}};
    EXPECT_FALSE(write_class_text(TextSink{record, nullptr, piece_size}, pictures, sounds, no_renamed)) << fail_at;
    EXPECT_EQ(plan.calls, fail_at) << "no write after the failed one";
    EXPECT_EQ(plan.written, whole.substr(0, plan.written.size())) << fail_at;
    EXPECT_GE(plan.written.size(), previous_size);
    previous_size = plan.written.size();
  }
  EXPECT_LT(previous_size, whole.size());
}

TEST(WriteSeam, AFailureAtAnyCallKeepsTheOldFile) {
  struct Case {
    int reason;
    const char* told;
  };
  const Case cases[] = {{ENOSPC, "No space left on device"}, {EIO, "Input/output error"},
                        {0, "Input/output error"}};  // a failure that sets no errno
  const std::string old = "// a good xData.as from an earlier run\n";
  whole_text(many_pictures, many_sounds, class_write_size);
  const int all_calls = plan.calls;
  ASSERT_GE(all_calls, 3);
  for (const Case& c : cases) {
    for (int fail_at = 1; fail_at <= all_calls; ++fail_at) {
      TempDir dir;
      std::string path = dir.path + "/xData.as";
      { std::ofstream(path, std::ios::binary) << old; }
      plan = FaultPlan{fail_at, c.reason, 0, {}};
      testing::internal::CaptureStderr();
      EXPECT_FALSE(write_class_file(path.c_str(), many_pictures, many_sounds, no_renamed, faulty_replacement_write));
      EXPECT_EQ(testing::internal::GetCapturedStderr(),
                "as3embed: cannot write '" + path + "': " + c.told + "\n")
          << "call " << fail_at;
      EXPECT_EQ(plan.calls, fail_at);
      EXPECT_EQ(file_text(path), old) << "call " << fail_at;
      EXPECT_EQ(dir.entry_count(), 1u) << "a temporary file was left at call " << fail_at;
    }
  }
}

// Out of memory partway reaches the run, which reports it; the file writer
// only has to leave nothing behind.
bool out_of_memory_at_second_call(void* file, const char* bytes, std::size_t length) {
  if (++plan.calls == 2) throw std::bad_alloc();
  return write_to_replacement(file, bytes, length);
}

// With either kind of temporary file: a named one must be removed.
TEST(WriteSeam, OutOfMemoryPartwayKeepsTheOldFileAndLeavesNothing) {
  for (bool unnamed : {true, false}) {
    unnamed_temporaries = unnamed;
    TempDir dir;
    std::string path = dir.path + "/xData.as";
    { std::ofstream(path) << "old"; }
    plan = FaultPlan{};
    EXPECT_THROW(write_class_file(path.c_str(), many_pictures, many_sounds, no_renamed, out_of_memory_at_second_call),
                 std::bad_alloc);
    EXPECT_EQ(plan.calls, 2);
    EXPECT_EQ(file_text(path), "old");
    EXPECT_EQ(dir.entry_count(), 1u) << (unnamed ? "unnamed" : "named");
  }
  unnamed_temporaries = true;
}

TEST(WriteSeam, WithNoFailureTheFileIsReplaced) {
  TempDir dir;
  std::string path = dir.path + "/xData.as";
  { std::ofstream(path) << "old"; }
  plan = FaultPlan{};
  ASSERT_TRUE(write_class_file(path.c_str(), many_pictures, many_sounds, no_renamed, faulty_replacement_write));
  const int calls = plan.calls;
  EXPECT_EQ(file_text(path), whole_text(many_pictures, many_sounds, class_write_size));
  EXPECT_EQ(calls, plan.calls);
  EXPECT_EQ(dir.entry_count(), 1u);
}

}  // namespace
