// Finding asset names that clash: equal, or one file on NTFS, which reads
// names through its upper-case table (upcase_table.h).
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

// Every group of two or more assets whose names NTFS takes for one file
// (equal once each UTF-16 unit is read through the upper-case table: a-z as
// A-Z, but also U+00E4 as U+00C4), in the order of their first ids, each
// group's ids in order.
// Costs four bytes per table slot, two or more slots per asset, while it runs.
std::vector<std::vector<std::uint32_t>> case_clash_groups(const NameList& pictures, const NameList& sounds);

