#include "asset_endings.h"

#include "ascii_case.h"

EntryKind kind_of_near_ending(std::uint32_t ending) {
  char bytes[asset_ending_length];
  std::memcpy(bytes, &ending, asset_ending_length);
  // Set in lower case, A-Z alone, it must be an ending: other bytes that
  // the word's test took for letters ('\x0e' for '.') are not.
  for (const std::string_view exact : {std::string_view(".png"), std::string_view(".mp3")}) {
    bool same = true;
    for (std::size_t i = 0; i < asset_ending_length; ++i) same = same && ascii_lower(bytes[i]) == exact[i];
    if (same) return EntryKind::odd_ending;
  }
  return EntryKind::other;
}
