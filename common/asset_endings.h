// Which directory entries are assets, by their names alone (entries are
// never opened): a name ending in exactly ".png" is a picture, in exactly
// ".mp3" a sound; case matters.
#pragma once

#include <cstddef>
#include <string_view>

enum class EntryKind {
  other,
  picture,
  sound,
  odd_ending,  // ".png" or ".mp3" in other letter case ("Logo.PNG"): not an asset
};

// The ending's bytes, which an asset's name is the entry's name less.
constexpr std::size_t asset_ending_length = 4;

EntryKind entry_kind(std::string_view name);

inline bool is_asset(EntryKind kind) { return kind == EntryKind::picture || kind == EntryKind::sound; }
