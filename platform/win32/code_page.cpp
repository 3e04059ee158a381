#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "code_page.h"

namespace {

// `text` in the ANSI code page, as the A calls convert it (with best fit).
std::string in_code_page(const wchar_t* text) {
  int size = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1) return std::string();
  std::string out(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_ACP, 0, text, -1, &out[0], size, nullptr, nullptr);
  out.resize(static_cast<std::size_t>(size - 1));
  return out;
}

bool outside_ascii(const wchar_t* name) {
  for (; *name != L'\0'; ++name) {
    if (*name >= 0x80) return true;
  }
  return false;
}

}  // namespace

unsigned names_code_page() {
  const UINT code_page = GetACP();
  return code_page == CP_UTF8 ? 0 : code_page;
}

namespace {

// Every name of the pattern's directory that `wanted` picks, in the ANSI
// code page.
template <typename Wanted>
bool list_true_names(const char* pattern, Wanted wanted, std::vector<std::string>* names) {
  names->clear();
  const int size = MultiByteToWideChar(CP_ACP, 0, pattern, -1, nullptr, 0);
  if (size <= 0) return false;
  std::wstring wide_pattern(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_ACP, 0, pattern, -1, &wide_pattern[0], size);
  WIN32_FIND_DATAW data;
  HANDLE search = FindFirstFileW(wide_pattern.c_str(), &data);
  if (search == INVALID_HANDLE_VALUE) return false;
  do {
    if (wanted(data.cFileName)) names->push_back(in_code_page(data.cFileName));
  } while (FindNextFileW(search, &data) != 0);
  // The reason outlives the close, for the caller to tell.
  const DWORD reason = GetLastError();
  FindClose(search);
  SetLastError(reason);
  return reason == ERROR_NO_MORE_FILES;
}

}  // namespace

bool list_names_outside_ascii(const char* pattern, std::vector<std::string>* names) {
  return list_true_names(pattern, outside_ascii, names);
}

bool list_names_too_long(const char* pattern, std::vector<std::string>* names) {
  const auto too_long = [](const wchar_t* name) {
    return WideCharToMultiByte(CP_ACP, 0, name, -1, nullptr, 0, nullptr, nullptr) > MAX_PATH;
  };
  return list_true_names(pattern, too_long, names);
}
