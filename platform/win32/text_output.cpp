#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <io.h>

#include <climits>
#include <string>

#include "text_output.h"

namespace {

HANDLE handle_of(std::FILE* stream) { return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream))); }

// Standard output and standard error are asked once: the echo writes often.
bool is_console(std::FILE* stream) {
  static int known[3] = {-1, -1, -1};  // -1 not asked yet, else 0 or 1
  const int fd = _fileno(stream);
  if (fd >= 0 && fd < 3 && known[fd] >= 0) return known[fd] != 0;
  // The C library asked what the handle is when the program started: a file
  // or a pipe is no console, and only a character device (a console or NUL)
  // is asked about again, a round trip to the Wine server.
  DWORD mode;
  HANDLE handle = handle_of(stream);
  const bool console =
      _isatty(fd) != 0 && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
  if (fd >= 0 && fd < 3) known[fd] = console ? 1 : 0;
  return console;
}

}  // namespace

// A console shows bytes through its own output code page, which is rarely
// the one the names come in (UTF-8 with the manifest): it gets the text as
// UTF-16, converted from the process's ANSI code page, the names' code.
bool write_text(std::FILE* stream, const char* text, std::size_t length) {
  // Nothing to write needs no console asked about: the warnings are flushed
  // at the end of every run, most often with none waiting.
  if (length == 0) return true;
  if (!is_console(stream)) return std::fwrite(text, 1, length, stream) == length;
  // What the stream still holds goes first, so that nothing comes out of order.
  if (std::fflush(stream) != 0 || length > INT_MAX / 2) return false;
  const int size = static_cast<int>(length);
  const int units = MultiByteToWideChar(CP_ACP, 0, text, size, nullptr, 0);
  if (units <= 0) return false;
  std::wstring wide(static_cast<std::size_t>(units), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text, size, &wide[0], units);
  for (std::size_t done = 0; done < wide.size();) {
    DWORD written = 0;
    if (WriteConsoleW(handle_of(stream), wide.data() + done, static_cast<DWORD>(wide.size() - done), &written,
                      nullptr) == 0 || written == 0) {
      return false;
    }
    done += written;
  }
  return true;
}
