#include "code_page.h"

#include <dirent.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "find_file.h"
#include "search_folder.h"

// Names are the file system's bytes here, given as they are.
unsigned names_code_page() { return 0; }

bool list_names_outside_ascii(const char*, std::vector<std::string>* names) {
  names->clear();
  return true;
}

// POSIX itself allows names longer than the search's record: a FUSE file
// system passes up to 1024 bytes (NTFS and exFAT hold 255 UTF-16 units,
// up to 765 bytes of UTF-8).
bool list_names_too_long(const char* pattern, std::vector<std::string>* names) {
  names->clear();
  std::string folder;
  if (!folder_of_pattern(pattern, &folder)) return false;
  // Closed on every way out, running out of memory among them.
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
  if (dir == nullptr) return false;
  for (;;) {
    errno = 0;
    const dirent* entry = readdir(dir.get());
    if (entry == nullptr) {
      // The reason outlives the close, for the caller to tell.
      const int reason = errno;
      dir.reset();
      errno = reason;
      return reason == 0;
    }
    const std::size_t length = std::strlen(entry->d_name);
    if (length > static_cast<std::size_t>(MAX_PATH - 1)) names->emplace_back(entry->d_name, length);
  }
}
