// One pass over every asset name: the names that clash (equal, or one file
// on NTFS, which reads names through its upper-case table, upcase_table.h),
// and those the other warnings are to look at.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "name_list.h"

// Assets are numbered pictures first, then sounds: the id of sound i is
// name_count(pictures) + i.
inline std::string_view asset_name(const NameList& pictures, const NameList& sounds, std::uint32_t id) {
  std::size_t picture_count = name_count(pictures);
  return id < picture_count ? name_at(pictures, id) : name_at(sounds, id - picture_count);
}

// What one pass over every asset name finds, for the warnings. Assets are
// by id, in order.
struct NameSurvey {
  // Every group of two or more assets whose names NTFS takes for one file
  // (equal once each UTF-16 unit is read through the upper-case table: a-z
  // as A-Z, but also U+00E4 as U+00C4), in the order of their first ids.
  std::vector<std::vector<std::uint32_t>> clash_groups;
  // The assets whose name holds a byte below 0x80 other than a letter, a
  // digit, '_' and '$', a byte that is not UTF-8 text, or a character that
  // not both compilers take or that one reads as white space: the only
  // names check_asset_name (name_rules.h) may find anything in, even with
  // "$mp3" after them.
  std::vector<std::uint32_t> names_to_check;
  // The assets whose name ends in "$mp3" (sound_field_suffix).
  std::vector<std::uint32_t> suffixed_names;
};

// Costs four bytes per table slot, two or more slots per asset, while it runs.
NameSurvey survey_names(const NameList& pictures, const NameList& sounds);
