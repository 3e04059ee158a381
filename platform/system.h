// What differs between platforms outside the directory search.
#pragma once

#include <string>

// Sets the process up for a run: a closed pipe or a file-size limit must turn
// into failed writes that the run can report, not end the process.
void prepare_process();

// Whether the paths `a` and `b` name one folder (or file) on disk, by any
// spelling: "data", its full path, "data/../data". False when either names
// nothing that can be looked at.
bool is_same_folder(const std::string& a, const std::string& b);

// The platform's reason code `code` in words: an errno value on POSIX, a
// Windows error code on Windows.
std::string system_error_text(unsigned long code);

// Why a write to a C stream failed, read right after the failure.
struct WriteFailure {
  bool reader_gone;     // the reading end of a pipe was closed
  std::string reason;   // in words
};

// Forgets the reason of any earlier failure, before writes that may fail, so
// that last_write_failure() tells about these writes alone.
void clear_write_failure();
WriteFailure last_write_failure();
