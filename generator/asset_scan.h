// The asset scan: walks one directory, echoes every entry's name and files
// the pictures (".png") and sounds (".mp3") under their asset names.
#pragma once

#include <string_view>

#include "asset_lists.h"
#include "echo.h"

// Files `name` by its ending alone, case-sensitively: "x.png" adds the
// picture "x", "x.mp3" the sound "x"; any other name adds no asset.
void classify_entry(std::string_view name, AssetLists* assets);

// Scans the directory `path`: every entry is echoed, then classified.
// Returns false, after reporting why, when the directory can't be opened.
bool scan_directory(const char* path, AssetLists* assets, Echo* echo);
