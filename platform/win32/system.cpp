#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cerrno>
#include <cstdio>

#include "diagnostics.h"
#include "system.h"

void prepare_process() {
  // A drive with no medium must fail the search, not stop the build on a
  // message box.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
}

namespace {

// The volume and the file index of what `path` names: together they tell a
// folder whatever path leads to it. False when it cannot be opened.
bool identity_of(const std::string& path, BY_HANDLE_FILE_INFORMATION* identity) {
  // No access asked: a folder someone else has open is still looked at.
  // FILE_FLAG_BACKUP_SEMANTICS, without which a folder cannot be opened.
  HANDLE handle = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  const bool known = GetFileInformationByHandle(handle, identity) != 0;
  CloseHandle(handle);
  return known;
}

}  // namespace

FolderIdentity folder_identity(const std::string& path) {
  BY_HANDLE_FILE_INFORMATION found{};
  if (!identity_of(path, &found)) return FolderIdentity{false, 0, 0};
  return FolderIdentity{true, found.dwVolumeSerialNumber,
                        (std::uint64_t{found.nFileIndexHigh} << 32) | found.nFileIndexLow};
}

// Windows' own words for the code, on one line: FormatMessage ends them with
// a period and a line break, which the message around them does not want.
std::string system_error_text(unsigned long code) {
  char text[512];
  DWORD length = FormatMessageA(
      FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_MAX_WIDTH_MASK,
      nullptr, code, 0, text, sizeof text, nullptr);
  while (length > 0 && (text[length - 1] == '\r' || text[length - 1] == '\n' ||
                        text[length - 1] == ' ' || text[length - 1] == '.')) {
    --length;
  }
  if (length == 0) return "error " + std::to_string(code) + " (Windows gives no text for it)";
  return std::string(text, length);
}

void clear_write_failure() {
  errno = 0;
  SetLastError(ERROR_SUCCESS);
}

// The C library folds Windows' reasons into fewer errno values (a closed pipe
// comes back as EINVAL under Wine), so the code is read from GetLastError.
WriteFailure last_write_failure() {
  DWORD code = GetLastError();
  int reason = errno;
  bool reader_gone = reason == EPIPE || code == ERROR_BROKEN_PIPE || code == ERROR_NO_DATA ||
                     code == ERROR_PIPE_NOT_CONNECTED;
  if (code != ERROR_SUCCESS) return WriteFailure{reader_gone, system_error_text(code)};
  return WriteFailure{reader_gone, errno_text(reason != 0 ? reason : EIO)};
}
