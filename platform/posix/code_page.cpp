#include "code_page.h"

// Names are the file system's bytes here, given as they are.
unsigned names_code_page() { return 0; }

bool list_names_outside_ascii(const char*, std::vector<std::string>* names) {
  names->clear();
  return true;
}

// Our own search gives every name whole: POSIX names have at most 255 bytes.
bool list_names_too_long(const char*, std::vector<std::string>* names) {
  names->clear();
  return true;
}
