// The least a run must do on Windows, for the benchmark to measure against:
// read the folder with kernel32's search (the file system's order), print
// every name with CR LF in large pieces, and write a file of as many bytes
// as the class holds.
//   floor.exe DIRECTORY OUTPUT BYTES
// No checks, no temporary file, no C library stream: nothing that could be
// left out.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr DWORD piece_size = 1 << 16;
char piece[piece_size];

bool write_all(HANDLE file, const char* bytes, DWORD length) {
  while (length > 0) {
    DWORD written = 0;
    if (!WriteFile(file, bytes, length, &written, nullptr)) return false;
    bytes += written;
    length -= written;
  }
  return true;
}

int fail(const char* what) {
  std::fprintf(stderr, "floor: %s: error %lu\n", what, static_cast<unsigned long>(GetLastError()));
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: floor.exe DIRECTORY OUTPUT BYTES\n");
    return 2;
  }
  const std::string pattern = std::string(argv[1]) + "\\*";
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return fail(argv[1]);
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD used = 0;
  do {
    DWORD length = static_cast<DWORD>(std::strlen(found.cFileName));
    if (used + length + 2 > piece_size) {
      if (!write_all(out, piece, used)) return fail("standard output");
      used = 0;
    }
    std::memcpy(piece + used, found.cFileName, length);
    std::memcpy(piece + used + length, "\r\n", 2);
    used += length + 2;
  } while (FindNextFileA(search, &found));
  if (GetLastError() != ERROR_NO_MORE_FILES) return fail(argv[1]);
  FindClose(search);
  if (!write_all(out, piece, used)) return fail("standard output");

  HANDLE file = CreateFileA(argv[2], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return fail(argv[2]);
  std::memset(piece, ' ', piece_size);
  for (unsigned long long left = std::strtoull(argv[3], nullptr, 10); left > 0;) {
    DWORD part = left < piece_size ? static_cast<DWORD>(left) : piece_size;
    if (!write_all(file, piece, part)) return fail(argv[2]);
    left -= part;
  }
  if (!CloseHandle(file)) return fail(argv[2]);
  return 0;
}
