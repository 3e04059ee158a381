#include <cstdio>

#include "run.h"
#include "system.h"

int main(int argc, char** argv) {
  prepare_process();
  // The echo gathers its own pieces: each goes straight through in one
  // write, rather than copied into a buffer of the stream's.
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  return run_as3embed(argc, argv, stdout);
}
