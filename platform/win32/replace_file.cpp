#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>

#include "diagnostics.h"
#include "replacement_file.h"
#include "system.h"
#include "temporary_files.h"
#include "text_with_crlf.h"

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

// The process id already sets the name apart from every live run's, and the
// file is created exclusively, a taken name tried again: the bits need only
// differ from one try to the next. The clock's do, and reading it loads no
// DLL, where rand_s loads advapi32 and what it needs (three DLLs, a tenth of
// a run's time under Wine).
std::uint64_t random_bits() {
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  return static_cast<std::uint64_t>(now.QuadPart) * 0x9E3779B97F4A7C15u;
}

// Closes and removes the temporary file; the target is untouched.
void discard(ReplacementFile* file) {
  set_pending(INVALID_HANDLE_VALUE, std::string());
  if (file->handle != INVALID_HANDLE_VALUE) CloseHandle(file->handle);
  file->handle = INVALID_HANDLE_VALUE;
  if (!file->temporary_path.empty()) DeleteFileA(file->temporary_path.c_str());
}

bool fail_with(ReplacementFile* file, std::string* why, const std::string& reason) {
  discard(file);
  *why = reason;
  return false;
}

// The words for `code`, made once the temporary file is gone: running out of
// memory while making them must leave nothing behind.
bool fail(ReplacementFile* file, std::string* why, DWORD code) {
  discard(file);
  *why = system_error_text(code);
  return false;
}

DWORD attributes_of(const std::string& path) { return GetFileAttributesA(path.c_str()); }

// What `attributes_of` gave: INVALID_FILE_ATTRIBUTES for a path that names nothing.
bool is_folder(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool is_plain_file(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// A plain file that Windows would not let anyone write: replacing it would
// undo its protection, and waiting would not change it.
bool is_read_only_file(DWORD attributes) {
  return is_plain_file(attributes) && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

enum class Holding { no, yes, let_go };

// What another program's open handle gives a move over the file: a sharing
// violation, or access denied, as a move over any open file gives it. A
// file's own permissions give access denied too; an open of the file for
// deleting that shares nothing tells the two apart: it meets any other
// program's handle as a sharing violation, and the permissions as access
// denied, and with neither it succeeds: the program that held the file at
// the move has let go of it since, or the move was refused for another
// reason.
Holding holding_of(DWORD code, const std::string& target) {
  if (code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION) return Holding::yes;
  if (code != ERROR_ACCESS_DENIED) return Holding::no;
  const DWORD attributes = attributes_of(target);
  if (!is_plain_file(attributes) || is_read_only_file(attributes)) return Holding::no;
  HANDLE alone = CreateFileA(target.c_str(), DELETE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (alone == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_SHARING_VIOLATION ? Holding::yes : Holding::no;
  CloseHandle(alone);
  return Holding::let_go;
}

// The text goes out in pieces of at most this many bytes, CR LF included:
// the class writer hands over 64 KiB at a time, which at most doubles.
constexpr std::size_t text_room = std::size_t{1} << 17;

}  // namespace

ReplacementFile* begin_replacement(const char* target, std::string* why) {
  std::unique_ptr<ReplacementFile> owned(
      new ReplacementFile{INVALID_HANDLE_VALUE, std::string(), target, std::unique_ptr<char[]>(new char[text_room])});
  ReplacementFile* const file = owned.get();
  watch_console();
  // One look at the target tells both of what is never replaced.
  const DWORD attributes = attributes_of(file->target_path);
  if (is_read_only_file(attributes)) {
    *why = system_error_text(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  // A move over a folder is refused as access denied: told as on POSIX.
  if (is_folder(attributes)) {
    *why = errno_text(EISDIR);
    return nullptr;
  }
  remove_stale_temporaries(file->target_path);
  for (;;) {
    file->temporary_path = temporary_name(file->target_path, GetCurrentProcessId(), random_bits());
    // DELETE, so that the control handler can remove it through this handle;
    // no FILE_SHARE_DELETE, so that nothing else can while it is open.
    file->handle = CreateFileA(file->temporary_path.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ, nullptr,
                               CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file->handle != INVALID_HANDLE_VALUE) break;
    const DWORD code = GetLastError();
    if (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS) continue;
    file->temporary_path.clear();
    fail(file, why, code);
    return nullptr;
  }
  set_pending(file->handle, file->temporary_path);
  return owned.release();
}

bool write_replacement(ReplacementFile* file, const char* bytes, std::size_t length) {
  return write_with_crlf(file->handle, bytes, length, file->text.get(), text_room);
}

namespace {

bool commit(ReplacementFile* file, std::string* why) {
  set_pending(INVALID_HANDLE_VALUE, file->temporary_path);
  const bool closed = CloseHandle(file->handle) != 0;
  file->handle = INVALID_HANDLE_VALUE;
  if (!closed) return fail(file, why, GetLastError());
  // Never a write in place over a held file: it could leave it torn.
  const DWORD started = GetTickCount();
  bool tried_once_let_go = false;
  while (!MoveFileExA(file->temporary_path.c_str(), file->target_path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    const DWORD code = GetLastError();
    if (code == ERROR_ACCESS_DENIED && is_folder(attributes_of(file->target_path))) {
      return fail_with(file, why, errno_text(EISDIR));
    }
    const Holding holding = holding_of(code, file->target_path);
    // Let go of between the move and the look: the move again, at once.
    // Refused again with nothing holding the file, it is not a hold.
    if (holding == Holding::let_go && !tried_once_let_go) {
      tried_once_let_go = true;
      continue;
    }
    if (holding != Holding::yes) return fail(file, why, code);
    tried_once_let_go = false;
    if (GetTickCount() - started >= held_retry_ms) {
      return fail_with(file, why,
                       "it is open in another program (" + system_error_text(code) + "); close it there and run again");
    }
    Sleep(held_wait_ms);
  }
  set_pending(INVALID_HANDLE_VALUE, std::string());
  return true;
}

}  // namespace

bool commit_replacement(ReplacementFile* file, std::string* why) {
  const std::unique_ptr<ReplacementFile> owned(file);
  try {
    return commit(file, why);
  } catch (...) {
    // Out of memory while telling why: no temporary file may outlive the run.
    discard(file);
    throw;
  }
}

void abandon_replacement(ReplacementFile* file) {
  const std::unique_ptr<ReplacementFile> owned(file);
  discard(file);
}
