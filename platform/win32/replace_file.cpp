// _CRT_RAND_S before any header: it makes <stdlib.h> declare rand_s.
#define _CRT_RAND_S
#include <stdlib.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

#include "diagnostics.h"
#include "replacement_file.h"
#include "system.h"
#include "temporary_files.h"

namespace {

// A program that has xData.as open (an editor, a scanner, an indexer) may
// let go of it in a moment: the move is tried again for about this long.
constexpr DWORD held_retry_ms = 2000;
constexpr DWORD held_wait_ms = 50;

// The temporary file of the replacement in progress, for the console's
// control handler, which runs on a thread of its own: while the file is
// open, through its handle (which has the right to delete it, and which no
// other program may share for deleting); once closed, by its name.
// Nothing in the lock allocates, so that no failure can leave it held.
CRITICAL_SECTION pending_lock;
HANDLE pending_handle = INVALID_HANDLE_VALUE;
char pending_path[4096];

void set_pending(HANDLE handle, const std::string& path) {
  EnterCriticalSection(&pending_lock);
  pending_handle = handle;
  pending_path[0] = '\0';
  if (path.size() < sizeof pending_path) std::memcpy(pending_path, path.c_str(), path.size() + 1);
  LeaveCriticalSection(&pending_lock);
}

// Ctrl-C, Ctrl-Break, the console's close, a log off or a shutdown: the
// temporary file goes, then the default handling ends the process.
BOOL WINAPI remove_pending(DWORD) {
  EnterCriticalSection(&pending_lock);
  if (pending_handle != INVALID_HANDLE_VALUE) {
    FILE_DISPOSITION_INFO dispose{TRUE};
    SetFileInformationByHandle(pending_handle, FileDispositionInfo, &dispose, sizeof dispose);
  } else if (pending_path[0] != '\0') {
    DeleteFileA(pending_path);
  }
  LeaveCriticalSection(&pending_lock);
  return FALSE;
}

void watch_console() {
  static bool watching = false;
  if (watching) return;
  watching = true;
  InitializeCriticalSection(&pending_lock);
  SetConsoleCtrlHandler(remove_pending, TRUE);
}

std::uint64_t random_bits() {
  unsigned int high = 0, low = 0;
  if (rand_s(&high) == 0 && rand_s(&low) == 0) return (std::uint64_t{high} << 32) | low;
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  return static_cast<std::uint64_t>(now.QuadPart) * 0x9E3779B97F4A7C15u;
}

bool fail(ReplacementFile* file, std::string* why, const std::string& reason) {
  set_pending(INVALID_HANDLE_VALUE, std::string());
  DeleteFileA(file->temporary_path.c_str());
  file->stream = nullptr;
  *why = reason;
  return false;
}

// A plain file that Windows would not let anyone write: replacing it would
// undo its protection, and waiting would not change it.
bool is_read_only_file(const std::string& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
         (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

bool is_plain_file(const std::string& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// What another program's open handle gives a move over the file: a sharing
// violation, or (as Wine and some Windows file systems say it) access denied
// on a plain file that is not read-only.
bool held_elsewhere(DWORD code, const std::string& target) {
  if (code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION) return true;
  return code == ERROR_ACCESS_DENIED && is_plain_file(target) && !is_read_only_file(target);
}

}  // namespace

ReplacementFile* begin_replacement(const char* target, std::string* why) {
  std::unique_ptr<ReplacementFile> owned(new ReplacementFile{nullptr, std::string(), target});
  ReplacementFile* const file = owned.get();
  watch_console();
  if (is_read_only_file(file->target_path)) {
    *why = system_error_text(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  remove_stale_temporaries(file->target_path);
  HANDLE handle = INVALID_HANDLE_VALUE;
  for (;;) {
    file->temporary_path = temporary_name(file->target_path, GetCurrentProcessId(), random_bits());
    // DELETE, so that the control handler can remove it through this handle;
    // no FILE_SHARE_DELETE, so that nothing else can while it is open.
    handle = CreateFileA(file->temporary_path.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ, nullptr,
                         CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) break;
    DWORD code = GetLastError();
    if (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS) continue;
    *why = system_error_text(code);
    return nullptr;
  }
  set_pending(handle, file->temporary_path);
  // Text mode: every line feed is written as CR LF.
  int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_TEXT);
  if (fd < 0) {
    set_pending(INVALID_HANDLE_VALUE, file->temporary_path);
    CloseHandle(handle);
    fail(file, why, "cannot give the temporary file to the C library");
    return nullptr;
  }
  file->stream = _fdopen(fd, "wt");
  if (file->stream == nullptr) {
    set_pending(INVALID_HANDLE_VALUE, file->temporary_path);
    _close(fd);
    fail(file, why, "cannot give the temporary file to the C library");
    return nullptr;
  }
  // The class writer hands over large pieces: no second buffer.
  std::setvbuf(file->stream, nullptr, _IONBF, 0);
  return owned.release();
}

std::FILE* replacement_stream(const ReplacementFile* file) { return file->stream; }

bool commit_replacement(ReplacementFile* file, std::string* why) {
  const std::unique_ptr<ReplacementFile> owned(file);
  // No clear here: should a write have failed without saying so, ferror()
  // tells it now, and its reason must still be there.
  bool flushed = std::fflush(file->stream) == 0 && !std::ferror(file->stream);
  WriteFailure failure = flushed ? WriteFailure{} : last_write_failure();
  if (flushed) clear_write_failure();
  set_pending(INVALID_HANDLE_VALUE, file->temporary_path);
  bool closed = std::fclose(file->stream) == 0;
  file->stream = nullptr;
  if (!closed && flushed) failure = last_write_failure();
  if (!flushed || !closed) return fail(file, why, failure.reason);
  // Never a write in place over a held file: it could leave it torn.
  const DWORD started = GetTickCount();
  while (!MoveFileExA(file->temporary_path.c_str(), file->target_path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    DWORD code = GetLastError();
    if (!held_elsewhere(code, file->target_path)) return fail(file, why, system_error_text(code));
    if (GetTickCount() - started >= held_retry_ms) {
      return fail(file, why,
                  "it is open in another program (" + system_error_text(code) + "); close it there and run again");
    }
    Sleep(held_wait_ms);
  }
  set_pending(INVALID_HANDLE_VALUE, std::string());
  return true;
}

void abandon_replacement(ReplacementFile* file) {
  const std::unique_ptr<ReplacementFile> owned(file);
  set_pending(INVALID_HANDLE_VALUE, file->temporary_path);
  if (file->stream != nullptr) std::fclose(file->stream);
  std::string unused;
  fail(file, &unused, std::string());
}
