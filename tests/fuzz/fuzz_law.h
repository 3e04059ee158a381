// What a fuzz target does when a law it checks does not hold: say which,
// and abort, so that libFuzzer keeps the input that broke it.
#pragma once

#include <cstdio>
#include <cstdlib>

inline void require(bool law, const char* what) {
  if (!law) {
    std::fprintf(stderr, "law broken: %s\n", what);
    std::abort();
  }
}
