#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <climits>
#include <string>

#include "text_output.h"
#include "text_with_crlf.h"

namespace {

HANDLE handle_of(std::FILE* stream) { return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream))); }

enum class Way { not_asked, console, text_mode, stream };

// A character device (a console or NUL) is asked whether it is a console, a
// round trip to the Wine server; a file or a pipe the C library already told
// apart when the program started. Whether the C library would write the
// stream in text mode is known only by setting that mode, and the stream's
// own is put back.
Way ask_way(std::FILE* stream) {
  const int fd = _fileno(stream);
  HANDLE handle = handle_of(stream);
  if (handle == INVALID_HANDLE_VALUE) return Way::stream;
  DWORD mode;
  if (_isatty(fd) != 0 && GetConsoleMode(handle, &mode) != 0) return Way::console;
  const int previous = _setmode(fd, _O_TEXT);
  if (previous == _O_TEXT) return Way::text_mode;
  if (previous != -1) _setmode(fd, previous);
  return Way::stream;
}

// Standard output and standard error are asked once: the echo writes often.
Way way_of(std::FILE* stream) {
  static Way known[3] = {Way::not_asked, Way::not_asked, Way::not_asked};
  const int fd = _fileno(stream);
  if (fd < 0 || fd >= 3) return ask_way(stream);
  if (known[fd] == Way::not_asked) known[fd] = ask_way(stream);
  return known[fd];
}

// The text of a file or a pipe on its way, each line feed as CR LF: a few
// large writes where the C library's text mode makes one for every 2 KiB.
char text_room[1 << 14];

bool write_in_text_mode(std::FILE* stream, const char* text, std::size_t length) {
  // What the stream still holds goes first, so that nothing comes out of order.
  return std::fflush(stream) == 0 && write_with_crlf(handle_of(stream), text, length, text_room, sizeof text_room);
}

bool write_to_console(std::FILE* stream, const char* text, std::size_t length) {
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

}  // namespace

// A console shows bytes through its own output code page, which is rarely
// the one the names come in (UTF-8 with the manifest): it gets the text as
// UTF-16, converted from the process's ANSI code page, the names' code.
bool write_text(std::FILE* stream, const char* text, std::size_t length) {
  // Nothing to write needs no console asked about: the warnings are flushed
  // at the end of every run, most often with none waiting.
  if (length == 0) return true;
  switch (way_of(stream)) {
    case Way::console:
      return write_to_console(stream, text, length);
    case Way::text_mode:
      return write_in_text_mode(stream, text, length);
    default:
      return std::fwrite(text, 1, length, stream) == length;
  }
}
