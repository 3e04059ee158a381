// What differs between platforms outside the directory search.
#pragma once

// Sets the process up for a run: a closed pipe or a file-size limit must turn
// into failed writes that the run can report, not end the process.
void prepare_process();
