// Asset name lists to and from plain strings, for readable tests.
#pragma once

#include <string>
#include <vector>

#include "name_list.h"

using Names = std::vector<std::string>;

inline NameList name_list(const Names& names) {
  NameList list;
  for (const std::string& name : names) add_name(&list, name);
  return list;
}

inline Names names_in(const NameList& list) {
  Names names;
  for (std::size_t i = 0; i < name_count(list); ++i) names.emplace_back(name_at(list, i));
  return names;
}
