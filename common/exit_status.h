// The exit statuses of a run; a run that met several failures returns the
// highest.
#pragma once

enum ExitStatus : int {
  exit_done = 0,          // every directory was scanned and xData.as written
  exit_incomplete = 1,    // a directory could not be scanned, or the echo failed
  exit_not_written = 2,   // xData.as could not be written; any old one is intact
};
