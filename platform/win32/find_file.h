// The directory search on Windows: kernel32's own calls and types.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

// How a directory's path becomes a search pattern: a backslash and "*" follow
// the path, the backslash left out after one and after a drive's colon.
constexpr char search_separator = '\\';
constexpr const char* search_separator_not_after = "\\:";
