/*
 * Names temporary files after the process that makes them, and deletes those whose process has
 * ended. The name is the only record of the owner: temporary_name writes the process id into it,
 * process_of reads it back and is_running decides on it. The form of the name must therefore
 * change in both functions together.
 */
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstring>

#include "temporary_files.h"

namespace {

constexpr std::size_t random_digits = 16;

// Keeps the separator, so that folder and file name join as they are: "C:a.as" gives "C:", and a
// bare name gives "".
std::string folder_part(const std::string& path) {
  const std::size_t separator = path.find_last_of("\\/:");
  return separator == std::string::npos ? std::string() : path.substr(0, separator + 1);
}

// The process id in a name of our form for `base`, or 0 when it is not one.
unsigned long process_of(const char* name, const std::string& base) {
  const std::size_t length = std::strlen(name);
  if (length <= base.size() + 1 || std::strncmp(name, base.c_str(), base.size()) != 0 || name[base.size()] != '.') {
    return 0;
  }
  const char* at = name + base.size() + 1;
  unsigned long process_id = 0;
  std::size_t digits = 0;
  // Ten digits hold the largest 32-bit id, 4294967295; an eleventh stays unread and fails the test
  // for '-'.
  for (; *at >= '0' && *at <= '9' && digits < 10; ++at, ++digits) process_id = process_id * 10 + (*at - '0');
  if (digits == 0 || *at++ != '-') return 0;
  for (std::size_t i = 0; i < random_digits; ++i, ++at) {
    // strchr also finds the terminating zero, so the end of the name is tested first.
    if (*at == '\0' || std::strchr("0123456789abcdef", *at) == nullptr) return 0;
  }
  return std::strcmp(at, ".tmp") == 0 ? process_id : 0;
}

bool is_running(unsigned long process_id) {
  if (process_id == GetCurrentProcessId()) return true;
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, process_id);
  // Access denied means that the process exists; any other failure counts as ended.
  if (process == nullptr) return GetLastError() == ERROR_ACCESS_DENIED;
  // A process handle is signalled once the process ends, so a wait of no length times out only
  // while it runs.
  const bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
  CloseHandle(process);
  return running;
}

}  // namespace

std::string temporary_name(const std::string& target, unsigned long process_id, std::uint64_t bits) {
  static const char digits[] = "0123456789abcdef";
  std::string name = target + "." + std::to_string(process_id) + "-";
  // Lowest four bits first: 0x1F gives "f1" and fourteen zeros.
  for (std::size_t i = 0; i < random_digits; ++i, bits >>= 4) name += digits[bits & 0xF];
  return name + ".tmp";
}

void remove_stale_temporaries(const std::string& target) {
  const std::string folder = folder_part(target);
  const std::string base = target.substr(folder.size());
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((target + ".*.tmp").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    const unsigned long process_id = process_of(found.cFileName, base);
    if (process_id == 0 || (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || is_running(process_id)) {
      // In a do-while this goes on to FindNextFileA, so the search still advances.
      continue;
    }
    // Fails while any program has it open without delete sharing.
    DeleteFileA((folder + found.cFileName).c_str());
  } while (FindNextFileA(search, &found));
  FindClose(search);
}
