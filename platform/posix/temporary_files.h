// The temporary files of a replacement on POSIX: their names, and the
// removal of those that runs killed before their end left behind.
#pragma once

#include <sys/stat.h>

#include <string>

// The folder part of `path` ("." when it has none) and the name part.
std::string folder_of(const std::string& path);
std::string base_name_of(const std::string& path);

// Whether two looks saw one file: its device and inode.
bool same_file(const struct stat& a, const struct stat& b);

// Whether a replacement writes to a file with no name first (O_TMPFILE):
// true, but for tests that turn it off to reach the named temporary file
// that file systems without such files get.
extern bool unnamed_temporaries;

// `target` + "." + 16 random hexadecimal digits + ".tmp": names that no
// other process picks, whatever its process id or namespace.
std::string temporary_name(const std::string& target);

// Removes, from the folder of `target`, every regular file named as
// temporary_name names them, owned by the current user, on which a
// non-blocking exclusive lock succeeds. A live run keeps the lock on its
// temporary file from its creation to its rename, in any PID namespace, so
// only the files of runs that ended without cleaning up go.
void remove_stale_temporaries(const std::string& target);
