// What differs between platforms outside the directory search.
#pragma once

#include <cstdint>
#include <string>

// Sets the process up for a run: a closed pipe or a file-size limit must turn
// into failed writes that the run can report, not end the process.
void prepare_process();

// What tells a folder (or file) on disk from every other, by any spelling
// of its path: "data", its full path, "data/../data". `found` is false when
// the path names nothing that can be looked at.
struct FolderIdentity {
  bool found;
  std::uint64_t volume;
  std::uint64_t index;
};
FolderIdentity folder_identity(const std::string& path);

// Whether the paths `a` and `b` name one folder (or file) on disk. False
// when either names nothing that can be looked at.
inline bool is_same_folder(const std::string& a, const std::string& b) {
  const FolderIdentity first = folder_identity(a), second = folder_identity(b);
  return first.found && second.found && first.volume == second.volume && first.index == second.index;
}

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
