// Replacing a file all or nothing: the new text goes to a temporary file
// beside the target, which is moved over the target only once every write,
// the flush and the close succeeded.
#pragma once

#include <cstddef>
#include <string>

// A replacement in progress. Each platform keeps in it what it needs (the
// temporary file, its hold on it, what the new file keeps of the old one).
struct ReplacementFile;

// Creates an empty temporary file beside `target`, named so that no other
// run, in this process id space or another, can pick the same name, and
// locked (or held open) until it is moved or removed. It takes the
// permission bits, owner and group of a plain file at `target`, where the
// process may set them. Refuses, with the system's reason, to replace a
// plain file the user could not write. On the way it removes the temporary
// files of earlier runs that were killed, and only those.
// Returns the replacement, which commit_replacement or abandon_replacement
// ends and releases; or none, with the reason in `*why`. Out of memory is
// std::bad_alloc, with nothing left behind.
ReplacementFile* begin_replacement(const char* target, std::string* why);

// Writes the `length` bytes of text to the temporary file, as a text-mode
// stream would (on Windows each line feed as CR LF). Returns false when they
// could not all be written, with the reason of the write that failed left
// for last_write_failure (system.h): a write cut short is carried on until
// one fails and so tells why (a full disk). Out of memory is std::bad_alloc.
bool write_replacement(ReplacementFile* file, const char* bytes, std::size_t length);

// Closes the temporary file and moves it over the target, then releases
// `file`. On failure the temporary file is removed, the target is
// untouched, and false is returned with the reason in `*why`. Out of memory
// is std::bad_alloc, with the temporary file removed.
bool commit_replacement(ReplacementFile* file, std::string* why);

// Closes and removes the temporary file, and releases `file`; the target is
// untouched.
void abandon_replacement(ReplacementFile* file);
