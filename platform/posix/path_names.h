// How paths are spelled here: '/' alone separates folders, and a backslash
// or a colon is an ordinary character of a name.
#pragma once

constexpr const char* folder_separators = "/";
// Whether "C:" alone names a drive's current folder.
constexpr bool drive_names = false;
