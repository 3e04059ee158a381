// What a run found: the asset names, and the directories they came from.
// The scan fills these lists; the class writer and the warnings read them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "name_list.h"

// A directory that was scanned, and where its entries start in the lists:
// they run up to the next directory's starts.
struct ScannedDirectory {
  std::string path;             // as given
  std::uint32_t first_picture;
  std::uint32_t first_sound;
  std::uint32_t first_odd_ending;
  bool sound_first = false;     // whether its first asset was a sound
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
