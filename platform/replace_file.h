// Replacing a file all or nothing: the new text goes to a temporary file
// beside the target, which is moved over the target only once every write,
// the flush and the close succeeded.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// The file being replaced, when it is a plain file: what the new one keeps.
struct ReplacedFile {
  bool exists;
  unsigned long mode;    // permission bits (POSIX)
  unsigned long owner;   // user and group ids (POSIX)
  unsigned long group;
};

struct ReplacementFile {
  std::FILE* stream;             // open for writing, in text mode
  std::string temporary_path;    // empty while the temporary file has no name
  std::string target_path;
  // The platform's own hold on the temporary file until it is moved or
  // removed: a descriptor that keeps its lock on POSIX.
  std::intptr_t hold;
  ReplacedFile replaced;
};

// Creates an empty temporary file beside `target`, named so that no other
// run, in this process id space or another, can pick the same name, and
// locked (or held open) until it is moved or removed. It takes the
// permission bits, owner and group of a plain file at `target`, where the
// process may set them. Refuses, with the system's reason, to replace a
// plain file the user could not write. On the way it removes the temporary
// files of earlier runs that were killed, and only those. Returns false with
// the reason in `*why`.
bool begin_replacement(const char* target, ReplacementFile* file, std::string* why);

// Flushes and closes the temporary file and moves it over the target.
// On failure the temporary file is removed, the target is untouched, and
// false is returned with the reason in `*why`.
bool commit_replacement(ReplacementFile* file, std::string* why);

// Closes and removes the temporary file; the target is untouched.
void abandon_replacement(ReplacementFile* file);
