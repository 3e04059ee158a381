// Asset name lists to and from plain strings, for readable tests.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "name_list.h"

using Names = std::vector<std::string>;

inline NameList name_list(const Names& names) {
  NameList list;
  for (const std::string& name : names) add_name(&list, name);
  return list;
}

// The sounds, by index in order, whose name is also a picture's: those the
// class gives the field embed_NAME$mp3.
inline std::vector<std::uint32_t> sounds_named_like(const Names& pictures, const Names& sounds) {
  const std::set<std::string> picture_names(pictures.begin(), pictures.end());
  std::vector<std::uint32_t> renamed;
  for (std::size_t i = 0; i < sounds.size(); ++i) {
    if (picture_names.count(sounds[i]) != 0) renamed.push_back(static_cast<std::uint32_t>(i));
  }
  return renamed;
}

inline Names names_in(const NameList& list) {
  Names names;
  for (std::size_t i = 0; i < name_count(list); ++i) names.emplace_back(name_at(list, i));
  return names;
}
