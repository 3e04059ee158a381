#include <cstdio>

#include "run.h"
#include "system.h"

int main(int argc, char** argv) {
  prepare_process();
  // One write per buffer rather than per line, even on a terminal.
  std::setvbuf(stdout, nullptr, _IOFBF, 1 << 16);
  return run_as3embed(argc, argv, stdout);
}
