#include "diagnostics.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "text_output.h"
#include "utf8.h"

namespace {

void append_escape(std::string* out, unsigned char byte) {
  static const char digits[] = "0123456789ABCDEF";
  if (byte == '\n') {
    *out += "\\n";
  } else if (byte == '\r') {
    *out += "\\r";
  } else if (byte == '\t') {
    *out += "\\t";
  } else {
    *out += "\\x";
    *out += digits[byte >> 4];
    *out += digits[byte & 0xF];
  }
}

// Characters a terminal or an editor may take as a line end or a command.
bool is_control(std::uint32_t code_point) {
  return code_point < 0x20 || (code_point >= 0x7F && code_point <= 0x9F) || code_point == 0x2028 ||
         code_point == 0x2029;
}

// Warnings wait here and go out in large writes: a big folder can give
// thousands. An error line first writes out the warnings before it.
std::string waiting_warnings;

}  // namespace

void report_error(const std::string& message) {
  flush_warnings();
  const std::string line = "as3embed: " + message + "\n";
  write_text(stderr, line.data(), line.size());
  std::fflush(stderr);
}

void report_note(const std::string& message) { report_error("note: " + message); }

void report_warning(const std::string& place, const std::string& what) {
  waiting_warnings.append(place).append(":1: warning: ").append(what).append("\n");
  if (waiting_warnings.size() >= 1 << 16) flush_warnings();
}

void flush_warnings() {
  write_text(stderr, waiting_warnings.data(), waiting_warnings.size());
  std::fflush(stderr);
  waiting_warnings.clear();
}

std::string printable(std::string_view text) {
  if (std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7F; })) return std::string(text);
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    Utf8Char c = utf8_char_at(text, i);
    if (c.length == 0 || is_control(c.code_point)) {
      // A bad byte alone is escaped, so the next character can still be read.
      std::size_t length = c.length == 0 ? 1 : c.length;
      for (std::size_t j = 0; j < length; ++j) append_escape(&out, static_cast<unsigned char>(text[i + j]));
      i += length;
    } else {
      out.append(text.substr(i, c.length));
      i += c.length;
    }
  }
  return out;
}

std::string errno_text(int code) { return std::strerror(code); }
