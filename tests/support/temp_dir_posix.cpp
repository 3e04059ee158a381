/*
 * Makes a uniquely named directory for one test and deletes its whole tree on destruction; failed
 * creation throws, failed removal is ignored.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "temp_dir.h"

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "as3embed-test-XXXXXX").string();
  // mkdtemp overwrites the six X characters in place, so pattern then holds the real name.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
}

void TempDir::add_file(const std::string& name) const {
  // O_EXCL makes an existing name an error.
  int fd = open((path + "/" + name).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
  if (fd < 0) throw std::runtime_error("cannot create " + name);
  close(fd);
}

void TempDir::add_directory(const std::string& name) const {
  if (mkdir((path + "/" + name).c_str(), 0755) != 0) throw std::runtime_error("cannot create " + name);
}
