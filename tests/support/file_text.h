// Reading whole files and streams back in tests.
#pragma once

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

inline std::string stream_text(std::FILE* file) {
  std::string text;
  std::rewind(file);
  char buffer[4096];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
  return text;
}

inline std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The bytes a text-mode write of `text` gives: CR LF for each line feed on
// Windows, the text itself elsewhere.
inline std::string as_written_in_text_mode(const std::string& text) {
#ifdef _WIN32
  std::string written;
  for (char c : text) {
    if (c == '\n') written += '\r';
    written += c;
  }
  return written;
#else
  return text;
#endif
}
