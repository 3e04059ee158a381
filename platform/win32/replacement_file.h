// What a replacement holds on Windows (see replace_file.h), for the layer and
// its tests.
#pragma once

#include <cstdio>
#include <string>

#include "replace_file.h"

struct ReplacementFile {
  std::FILE* stream;            // open for writing, in text mode
  std::string temporary_path;
  std::string target_path;
};
