// A temporary directory on the real disk, removed with everything in it when
// the test ends.
#pragma once

#include <string>

struct TempDir {
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // Creates an empty file or a directory below the temporary directory.
  void add_file(const std::string& name) const;
  void add_directory(const std::string& name) const;

  std::string path;
};
