/*
 * Makes a directory for one test under the Windows temporary folder and deletes its whole tree on
 * destruction; failed creation throws, failed removal is ignored.
 */
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <filesystem>
#include <stdexcept>

#include "temp_dir.h"

TempDir::TempDir() {
  char base[MAX_PATH + 1];
  DWORD length = GetTempPathA(sizeof base, base);
  // A result above MAX_PATH is the size needed, with no path stored.
  if (length == 0 || length > MAX_PATH) throw std::runtime_error("GetTempPathA failed");
  for (unsigned attempt = 0; attempt < 1000; ++attempt) {
    // The process id keeps test processes running at once apart, the attempt number directories
    // within one process.
    std::string candidate = std::string(base) + "as3embed-test-" +
                            std::to_string(GetCurrentProcessId()) + "-" + std::to_string(attempt);
    if (CreateDirectoryA(candidate.c_str(), nullptr)) {
      path = candidate;
      return;
    }
    // Only a taken name is worth another number.
    if (GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  throw std::runtime_error("cannot create a temporary directory");
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
}

void TempDir::add_file(const std::string& name) const {
  // CREATE_NEW makes an existing name an error.
  HANDLE file = CreateFileA((path + "\\" + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot create " + name);
  CloseHandle(file);
}

void TempDir::add_directory(const std::string& name) const {
  if (!CreateDirectoryA((path + "\\" + name).c_str(), nullptr)) {
    throw std::runtime_error("cannot create " + name);
  }
}
