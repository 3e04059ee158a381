// Writing text through a Windows handle as a text-mode C stream writes it,
// each line feed as CR LF, but gathered into large writes of our own (the C
// library writes a file or a pipe a couple of KiB at a time).
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

// Writes all of `length` bytes. A full disk cuts a write short before it
// fails one (Wine does so), and a write cut short says nothing of why: the
// rest is written until a write fails and gives its own reason.
inline bool write_whole(HANDLE handle, const char* bytes, std::size_t length) {
  while (length > 0) {
    const DWORD part = static_cast<DWORD>(length < (1u << 30) ? length : (1u << 30));
    DWORD written = 0;
    if (!WriteFile(handle, bytes, part, &written, nullptr)) return false;
    if (written == 0) {
      // Nothing written and no reason given: never a loop without end.
      SetLastError(ERROR_WRITE_FAULT);
      return false;
    }
    bytes += written;
    length -= written;
  }
  return true;
}

// Writes `length` bytes of `text`, each line feed as CR LF, gathered in
// `room` (`room_size` bytes, at least 3), which is written out whenever it
// is full and once at the end.
inline bool write_with_crlf(HANDLE handle, const char* text, std::size_t length, char* room, std::size_t room_size) {
  std::size_t used = 0;
  while (length > 0) {
    if (room_size - used < 3) {
      if (!write_whole(handle, room, used)) return false;
      used = 0;
    }
    // Up to the next line feed, leaving room for it as CR LF.
    const std::size_t part = std::min(length, room_size - used - 2);
    const char* const line_feed = static_cast<const char*>(std::memchr(text, '\n', part));
    const std::size_t run = line_feed != nullptr ? static_cast<std::size_t>(line_feed - text) : part;
    std::memcpy(room + used, text, run);
    used += run;
    text += run;
    length -= run;
    if (line_feed != nullptr) {
      room[used++] = '\r';
      room[used++] = '\n';
      ++text;
      --length;
    }
  }
  return write_whole(handle, room, used);
}
