/*
 * Works out how each compiler reads a field name that it rejects or cuts short, and which other
 * assets it then takes for the same field. read_fields keeps a reading for each asset with
 * something to tell, then goes over the readings once per compiler to fill in the clashes. The
 * lookups depend on order: both the renamed ids and the ids to check must be sorted.
 */
#include "field_readings.h"

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "field_names.h"
#include "name_clashes.h"

namespace {

// The field names after "embed_" (field_text) of assets asked for in
// rising id order, made without a copy but for the renamed.
struct FieldsInOrder {
  const AssetLists& assets;
  const std::vector<std::uint32_t>& renamed;
  // Moves forward only, so ids must not fall: with renamed {2, 5}, asking for 3 leaves it at 5,
  // and asking for 2 afterwards would give the field without its suffix.
  std::vector<std::uint32_t>::const_iterator next_renamed;
  std::string renamed_field;
};

FieldsInOrder fields_in_order(const AssetLists& assets, const std::vector<std::uint32_t>& renamed) {
  return FieldsInOrder{assets, renamed, renamed.begin(), std::string()};
}

// The field of asset `id`, valid until the next call.
std::string_view field_of(FieldsInOrder* fields, std::uint32_t id) {
  const std::string_view name = asset_name(fields->assets.picture_names, fields->assets.sound_names, id);
  fields->next_renamed = std::lower_bound(fields->next_renamed, fields->renamed.end(), id);
  if (fields->next_renamed == fields->renamed.end() || *fields->next_renamed != id) return name;
  fields->renamed_field.assign(name);
  fields->renamed_field += sound_field_suffix;
  return fields->renamed_field;
}

// Calls visit(id, field) for every asset in id order, with its field.
template <typename Visit>
void for_each_field(const AssetLists& assets, const std::vector<std::uint32_t>& renamed, Visit visit) {
  const auto count = static_cast<std::uint32_t>(name_count(assets.picture_names) + name_count(assets.sound_names));
  FieldsInOrder fields = fields_in_order(assets, renamed);
  for (std::uint32_t id = 0; id < count; ++id) visit(id, field_of(&fields, id));
}

// A field that the compiler rejects does not count as ended early, whatever its read_length.
bool ends_early(const FieldReading& reading, std::size_t field_size, unsigned compiler) {
  return reading.check.read_length[compiler_index(compiler)] < field_size &&
         (reading.check.rejected_by & compiler) == 0;
}

// For each field that `compiler` ends early, the other assets whose field
// it reads alike. Such fields are rare: nothing is gone through unless
// there is one.
void find_clashes_of_early_ends(const AssetLists& assets, const std::vector<std::uint32_t>& renamed,
                                unsigned compiler, std::vector<FieldReading>* readings) {
  const std::size_t k = compiler_index(compiler);
  // std::less<> lets find take a string_view, so the walk over all assets builds no string for
  // each lookup.
  std::map<std::string, std::vector<std::uint32_t>, std::less<>> by_field;  // field as read -> assets
  for (const FieldReading& reading : *readings) {
    const std::string field = field_text(assets, renamed, reading.id);
    if (ends_early(reading, field.size(), compiler)) by_field[field.substr(0, reading.check.read_length[k])];
  }
  if (by_field.empty()) return;
  auto next_reading = readings->begin();
  for_each_field(assets, renamed, [&](std::uint32_t id, std::string_view read) {
    // Readings are in the order of to_check, so one step per match keeps them level with the ids.
    // An id repeated or out of order there would hold this up, and later fields would be compared
    // uncut.
    if (next_reading != readings->end() && next_reading->id == id) {
      if (ends_early(*next_reading, read.size(), compiler)) read = read.substr(0, next_reading->check.read_length[k]);
      ++next_reading;
    }
    auto same = by_field.find(read);
    if (same != by_field.end()) same->second.push_back(id);
  });
  for (FieldReading& reading : *readings) {
    const std::string field = field_text(assets, renamed, reading.id);
    if (!ends_early(reading, field.size(), compiler)) continue;
    // In id order, and holding this asset too.
    const std::vector<std::uint32_t>& alike = by_field.find(field.substr(0, reading.check.read_length[k]))->second;
    // A list of one holds just the asset itself.
    if (alike.size() < 2) continue;
    // With {0, 1, 2} alike, asset 1 gets 0 here and a count of 2 others below; asset 0 would get
    // 1.
    reading.same_field_as[k] = alike[0] != reading.id ? alike[0] : alike[1];
    reading.same_field_count[k] = alike.size() - 1;
  }
}

}  // namespace

std::string field_text(const AssetLists& assets, const std::vector<std::uint32_t>& renamed, std::uint32_t id) {
  std::string field(asset_name(assets.picture_names, assets.sound_names, id));
  if (std::binary_search(renamed.begin(), renamed.end(), id)) field += sound_field_suffix;
  return field;
}

unsigned compilers_clashing(const FieldReading& reading) {
  // Index 0 belongs to the Flex SDK and index 1 to Royale, which has to agree with compiler_index.
  return (reading.same_field_as[0] != no_asset ? flex_compiler : 0u) |
         (reading.same_field_as[1] != no_asset ? royale_compiler : 0u);
}

std::vector<FieldReading> read_fields(const AssetLists& assets, const std::vector<std::uint32_t>& renamed,
                                      const std::vector<std::uint32_t>& to_check) {
  std::vector<FieldReading> readings;
  FieldsInOrder fields = fields_in_order(assets, renamed);
  for (std::uint32_t id : to_check) {
    const std::string_view text = field_of(&fields, id);
    const NameCheck check = check_asset_name(text);
    // A field that both compilers take whole gets no reading, so the result may be empty.
    if (check.fault != NameFault::none || compilers_ending_early(check, text) != 0) {
      readings.push_back(FieldReading{id, check, {no_asset, no_asset}, {0, 0}});
    }
  }
  for (unsigned compiler : {flex_compiler, royale_compiler}) {
    find_clashes_of_early_ends(assets, renamed, compiler, &readings);
  }
  return readings;
}
