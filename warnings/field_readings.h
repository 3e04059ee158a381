// How each compiler reads the field of every asset: the assets whose field
// one of them rejects or ends early at white space (name_rules.h), and for
// a field ended early, the other assets whose field it then reads alike,
// which makes that field declared twice.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "asset_lists.h"
#include "name_rules.h"

constexpr std::uint32_t no_asset = 0xFFFFFFFFu;

// Assets are numbered as in name_clashes.h: pictures first, then sounds.
struct FieldReading {
  std::uint32_t id;
  NameCheck check;  // of the field name after "embed_"
  // By compiler_index, for a compiler that ends the field early and takes
  // what comes before: the first other asset whose field it then reads
  // alike, or no_asset, and how many such assets there are.
  std::uint32_t same_field_as[2];
  std::size_t same_field_count[2];
};

// The field name of asset `id` after "embed_", as the class spells it: NAME,
// or NAME$mp3 for a sound in `renamed` (the sounds named like a picture, by
// id in order).
std::string field_text(const AssetLists& assets, const std::vector<std::uint32_t>& renamed, std::uint32_t id);

// The compilers for which a field ended early is another asset's too.
unsigned compilers_clashing(const FieldReading& reading);

// The assets whose field a compiler rejects or ends early, by id. Checks
// the fields of `to_check` (by id in order: NameSurvey::names_to_check, as
// no other field can be at fault), and goes through all fields again, once
// per compiler, only when some field is ended early.
std::vector<FieldReading> read_fields(const AssetLists& assets, const std::vector<std::uint32_t>& renamed,
                                      const std::vector<std::uint32_t>& to_check);
