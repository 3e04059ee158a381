// What a replacement holds on POSIX (see replace_file.h), for the layer and
// its tests.
#pragma once

#include <sys/types.h>

#include <string>

#include "replace_file.h"

// The file being replaced, when it is a plain file: what the new one keeps;
// also what the new one was created with.
struct ReplacedFile {
  bool exists;
  mode_t mode;  // permission bits
  uid_t owner;
  gid_t group;
};

struct ReplacementFile {
  int fd;                       // open for writing; -1 once closed
  std::string temporary_path;   // empty while the temporary file has no name
  std::string target_path;
  int hold;                     // a descriptor that keeps the lock until the rename; -1 when none
  ReplacedFile replaced;
  ReplacedFile created;         // the temporary file as it was created (mode with its special bits)
};
