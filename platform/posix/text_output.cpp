#include "text_output.h"

// A terminal takes the bytes as they are.
bool write_text(std::FILE* stream, const char* text, std::size_t length) {
  return std::fwrite(text, 1, length, stream) == length;
}
