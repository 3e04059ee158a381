#include "asset_endings.h"

#include <cstring>

#include "ascii_case.h"

namespace {

// Every ending is asset_ending_length bytes: compared as one word, with no call.
bool ends_with(std::string_view name, const char (&ending)[asset_ending_length + 1]) {
  return name.size() >= asset_ending_length &&
         std::memcmp(name.data() + name.size() - asset_ending_length, ending, asset_ending_length) == 0;
}

// `ending` is lower case.
bool ends_with_any_case(std::string_view name, std::string_view ending) {
  if (name.size() < ending.size()) return false;
  const std::string_view end = name.substr(name.size() - ending.size());
  for (std::size_t i = 0; i < ending.size(); ++i) {
    if (ascii_lower(end[i]) != ending[i]) return false;
  }
  return true;
}

}  // namespace

EntryKind entry_kind(std::string_view name) {
  if (ends_with(name, ".png")) return EntryKind::picture;
  if (ends_with(name, ".mp3")) return EntryKind::sound;
  if (ends_with_any_case(name, ".png") || ends_with_any_case(name, ".mp3")) return EntryKind::odd_ending;
  return EntryKind::other;
}
