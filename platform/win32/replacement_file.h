// What a replacement holds on Windows (see replace_file.h), for the layer and
// its tests.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <memory>
#include <string>

#include "replace_file.h"

struct ReplacementFile {
  HANDLE handle;                 // the temporary file, open for writing; INVALID_HANDLE_VALUE once closed
  std::string temporary_path;
  std::string target_path;
  std::unique_ptr<char[]> text;  // the text on its way, with CR LF for each line feed
};
