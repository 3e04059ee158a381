// One run of the tool, from the command line to the class file.
#pragma once

#include <cstdio>

#include "exit_status.h"

// Scans the directories named by the arguments (argv[1] on; "data" when there
// are none) in order, echoing every entry's name on `echo_out`, then writes
// xData.as in the current directory. Returns the exit status: the highest
// of the failures met, exit_done when there was none.
ExitStatus run_as3embed(int argc, char** argv, std::FILE* echo_out);
