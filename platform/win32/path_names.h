// How paths are spelled on Windows: '\' and '/' both separate folders, and
// "C:" alone names a drive's current folder.
#pragma once

constexpr const char* folder_separators = "\\/";
// Whether "C:" alone names a drive's current folder.
constexpr bool drive_names = true;
