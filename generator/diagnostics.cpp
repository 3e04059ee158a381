/*
 * Sends error lines to stderr and words errno codes.
 */
#include "diagnostics.h"

#include <cstdio>
#include <cstring>

void report_error(const std::string& message) {
  std::fprintf(stderr, "as3embed: %s\n", message.c_str());
  std::fflush(stderr);
}

// Copied, since strerror may reuse its buffer.
std::string errno_text(int code) { return std::strerror(code); }
