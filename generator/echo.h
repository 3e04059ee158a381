// The echo of the scan: every entry's name, one per line, on standard output.
#pragma once

#include <cstdio>

struct Echo {
  std::FILE* out;
  bool stopped;   // nothing more is written: the reader left or a write failed
  bool failed;    // a write failed for another reason than a closed pipe
};

Echo start_echo(std::FILE* out);

// Writes `name` and a line feed, as "%s\n" would.
void echo_name(Echo* echo, const char* name);

// Flushes what is buffered. Returns false when the echo failed (reported
// once); a reader that closed the pipe early is not a failure.
bool finish_echo(Echo* echo);
