// Replacing a file all or nothing: the new text goes to a temporary file
// beside the target, which is moved over the target only once every write,
// the flush and the close succeeded.
#pragma once

#include <cstdio>
#include <string>

struct ReplacementFile {
  std::FILE* stream;             // open for writing, in text mode
  std::string temporary_path;
  std::string target_path;
};

// Creates an empty temporary file beside `target`, with the permissions a
// new file gets from fopen. Returns false with the reason in `*why`.
bool begin_replacement(const char* target, ReplacementFile* file, std::string* why);

// Flushes and closes the temporary file and moves it over the target.
// On failure the temporary file is removed, the target is untouched, and
// false is returned with the reason in `*why`.
bool commit_replacement(ReplacementFile* file, std::string* why);

// Closes and removes the temporary file; the target is untouched.
void abandon_replacement(ReplacementFile* file);
