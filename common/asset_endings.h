// Which directory entries are assets, by their names alone (entries are
// never opened): a name ending in exactly ".png" is a picture, in exactly
// ".mp3" a sound; case matters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

enum class EntryKind {
  other,
  picture,
  sound,
  odd_ending,  // ".png" or ".mp3" in other letter case ("Logo.PNG"): not an asset
};

// The ending's bytes, which an asset's name is the entry's name less.
constexpr std::size_t asset_ending_length = 4;

// The kind of a name whose last four bytes, read as one word, are `ending`
// and look like an ending in some letter case, yet are neither exact one.
EntryKind kind_of_near_ending(std::uint32_t ending);

// The scan asks this of every entry: the ending is one word, compared with
// each exact ending, and with both set in lower case before any closer look.
inline EntryKind entry_kind(std::string_view name) {
  if (name.size() < asset_ending_length) return EntryKind::other;
  std::uint32_t ending;
  std::uint32_t picture;
  std::uint32_t sound;
  std::memcpy(&ending, name.data() + name.size() - asset_ending_length, asset_ending_length);
  std::memcpy(&picture, ".png", asset_ending_length);
  std::memcpy(&sound, ".mp3", asset_ending_length);
  if (ending == picture) return EntryKind::picture;
  if (ending == sound) return EntryKind::sound;
  // Every byte's 0x20 bit set: A-Z become a-z, and no ending in any case is missed.
  constexpr std::uint32_t lower = 0x20202020u;
  if ((ending | lower) == picture || (ending | lower) == sound) return kind_of_near_ending(ending);
  return EntryKind::other;
}

inline bool is_asset(EntryKind kind) { return kind == EntryKind::picture || kind == EntryKind::sound; }
