// An ordered list of asset names that keeps each name once, end to end in
// one buffer: a huge folder costs its names' bytes and four more per name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct NameList {
  std::string bytes;                 // every name, one after the other
  std::vector<std::uint32_t> ends;   // where each name ends in `bytes`
};

void add_name(NameList* list, std::string_view name);

inline std::size_t name_count(const NameList& list) { return list.ends.size(); }

// The name at `index`, valid until the list next grows.
inline std::string_view name_at(const NameList& list, std::size_t index) {
  std::size_t start = index == 0 ? 0 : list.ends[index - 1];
  return std::string_view(list.bytes).substr(start, list.ends[index] - start);
}
