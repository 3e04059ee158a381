// A temporary directory on the real disk, removed with everything in it when
// the test ends.
#pragma once

#include <cstddef>
#include <filesystem>
#include <iterator>
#include <string>

struct TempDir {
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // Creates an empty file or a directory below the temporary directory.
  void add_file(const std::string& name) const;
  void add_directory(const std::string& name) const;

  // How many entries the temporary directory holds: a temporary file left
  // behind shows here.
  std::size_t entry_count() const {
    std::filesystem::directory_iterator entries(path);
    return static_cast<std::size_t>(std::distance(begin(entries), end(entries)));
  }

  std::string path;
};
