#include "code_page.h"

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
  // As much room for the kernel's records as the search takes; rarely asked.
  std::unique_ptr<char[]> records;
  if (!make_folder_records(&records)) return false;
  int reason = 0;
  if (!list_folder(folder.c_str(), records.get(), folder_records_size, &reason,
                   [names](int, const char* name, std::size_t length) {
                     if (length > static_cast<std::size_t>(MAX_PATH - 1)) names->emplace_back(name, length);
                   })) {
    return false;
  }
  // The reason outlives the close, for the caller to tell.
  errno = reason;
  return reason == 0;
}
