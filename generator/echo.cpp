#include "echo.h"

#include <cstring>

#include "diagnostics.h"
#include "system.h"

namespace {

// A closed pipe means the reader has all it wanted (as3embed | head): stop
// quietly. Anything else is told once, and the run goes on without the echo.
void stop_echo(Echo* echo) {
  WriteFailure failure = last_write_failure();
  echo->stopped = true;
  if (failure.reader_gone) return;
  echo->failed = true;
  report_error("cannot write the list of entries to standard output: " + failure.reason);
}

}  // namespace

Echo start_echo(std::FILE* out) { return Echo{out, false, false}; }

void echo_name(Echo* echo, const char* name) {
  if (echo->stopped) return;
  clear_write_failure();
  std::size_t length = std::strlen(name);
  if (std::fwrite(name, 1, length, echo->out) != length || std::fputc('\n', echo->out) == EOF) {
    stop_echo(echo);
  }
}

bool finish_echo(Echo* echo) {
  clear_write_failure();
  if (!echo->stopped && std::fflush(echo->out) != 0) stop_echo(echo);
  return !echo->failed;
}
