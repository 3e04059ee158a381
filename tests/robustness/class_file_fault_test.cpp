// Fails the class writer's writes one at a time, through its write seam, at
// every call it makes: the disk faults that no system call gives on cue.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "class_file.h"
#include "file_text.h"
#include "temp_dir.h"

namespace {

const NameList pictures = {"hero", "%s%n", ""};
const NameList sounds = {"jump", "a b"};
// 13 fixed pieces, then five per line and two lines per asset.
const int all_calls = 13 + 10 * 5;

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

bool faulty_stream_write(void* stream, const char* bytes, std::size_t length) {
  if (++plan.calls == plan.fail_at) {
    errno = plan.reason;
    return false;
  }
  return write_to_stream(stream, bytes, length);
}

std::size_t entry_count(const std::string& dir) {
  std::size_t entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    (void)entry;
    ++entries;
  }
  return entries;
}

std::string whole_text() {
  plan = FaultPlan{};
  EXPECT_TRUE(write_class_text(TextSink{record, nullptr}, pictures, sounds));
  EXPECT_EQ(plan.calls, all_calls);
  return plan.written;
}

TEST(WriteSeam, CarriesTheExactTextOfTheStreamWriter) {
  std::FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  ASSERT_TRUE(write_class_text(out, pictures, sounds));
  EXPECT_EQ(whole_text(), stream_text(out));
  std::fclose(out);
}

TEST(WriteSeam, TheWriterStopsAtTheFailedCall) {
  const std::string whole = whole_text();
  std::size_t previous_size = 0;
  for (int fail_at = 1; fail_at <= all_calls; ++fail_at) {
    plan = FaultPlan{fail_at, ENOSPC, 0, {}};
    EXPECT_FALSE(write_class_text(TextSink{record, nullptr}, pictures, sounds)) << fail_at;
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
  for (const Case& c : cases) {
    for (int fail_at = 1; fail_at <= all_calls; ++fail_at) {
      TempDir dir;
      std::string path = dir.path + "/xData.as";
      { std::ofstream(path, std::ios::binary) << old; }
      plan = FaultPlan{fail_at, c.reason, 0, {}};
      testing::internal::CaptureStderr();
      EXPECT_FALSE(write_class_file(path.c_str(), pictures, sounds, faulty_stream_write));
      EXPECT_EQ(testing::internal::GetCapturedStderr(),
                "as3embed: cannot write '" + path + "': " + c.told + "\n")
          << "call " << fail_at;
      EXPECT_EQ(plan.calls, fail_at);
      EXPECT_EQ(file_text(path), old) << "call " << fail_at;
      EXPECT_EQ(entry_count(dir.path), 1u) << "a temporary file was left at call " << fail_at;
    }
  }
}

TEST(WriteSeam, WithNoFailureTheFileIsReplaced) {
  TempDir dir;
  std::string path = dir.path + "/xData.as";
  { std::ofstream(path) << "old"; }
  plan = FaultPlan{};
  ASSERT_TRUE(write_class_file(path.c_str(), pictures, sounds, faulty_stream_write));
  EXPECT_EQ(plan.calls, all_calls);
  EXPECT_EQ(file_text(path), whole_text());
  EXPECT_EQ(entry_count(dir.path), 1u);
}

}  // namespace
