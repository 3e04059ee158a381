// The asset scan: walks one directory, echoes every entry's name and files
// the pictures (".png") and sounds (".mp3") under their asset names.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "echo.h"
#include "name_list.h"

// A directory that was scanned, and where its entries start in the lists:
// they run up to the next directory's starts.
struct ScannedDirectory {
  std::string path;             // as given
  std::uint32_t first_picture;
  std::uint32_t first_sound;
  std::uint32_t first_odd_ending;
};

// Asset names in the order they were found; duplicates are kept.
struct AssetLists {
  NameList picture_names;
  NameList sound_names;
  // Whole names ending in ".png" or ".mp3" in other letter case ("Logo.PNG"):
  // not assets, but kept to be told about.
  NameList odd_endings;
  std::vector<ScannedDirectory> directories;
};

// Files `name` by its ending alone, case-sensitively: "x.png" adds the
// picture "x", "x.mp3" the sound "x"; any other name adds no asset.
void classify_entry(const char* name, AssetLists* assets);

// Scans the directory `path`: every entry is echoed, then classified.
// Returns false, after reporting why, when the directory can't be opened.
bool scan_directory(const char* path, AssetLists* assets, Echo* echo);
