#include "name_warnings.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

#include "ascii_case.h"
#include "asset_endings.h"
#include "diagnostics.h"
#include "field_names.h"
#include "field_readings.h"
#include "name_clashes.h"
#include "name_rules.h"
#include "path_names.h"
#include "system.h"
#include "utf8.h"

namespace {

const char* const rename_hint = "rename the file to use only letters, digits, '_' and '$'";

// As the platform spells paths (path_names.h).
bool is_separator(char c) { return c != '\0' && std::strchr(folder_separators, c) != nullptr; }

// The directory an entry came from: the last one that started at or before
// it; none for entries added before any scan.
const ScannedDirectory* scanned_directory_of(const AssetLists& assets, std::uint32_t ScannedDirectory::*start,
                                             std::size_t index) {
  const auto& directories = assets.directories;
  auto after = std::upper_bound(directories.begin(), directories.end(), index,
                                [start](std::size_t i, const ScannedDirectory& d) { return i < d.*start; });
  return after == directories.begin() ? nullptr : &*std::prev(after);
}

const ScannedDirectory* scanned_directory_of_asset(const AssetLists& assets, std::uint32_t id) {
  const std::size_t picture_count = name_count(assets.picture_names);
  return id < picture_count ? scanned_directory_of(assets, &ScannedDirectory::first_picture, id)
                            : scanned_directory_of(assets, &ScannedDirectory::first_sound, id - picture_count);
}

bool is_sound(const AssetLists& assets, std::uint32_t id) { return id >= name_count(assets.picture_names); }

std::string place(const ScannedDirectory* directory, std::string_view entry) {
  return printable(entry_path(directory == nullptr ? "" : directory->path, entry));
}

std::string asset_place(const AssetLists& assets, std::uint32_t id) {
  const std::string_view name = asset_name(assets.picture_names, assets.sound_names, id);
  return place(scanned_directory_of_asset(assets, id), std::string(name) + (is_sound(assets, id) ? ".mp3" : ".png"));
}

// "a", "a and b", "a, b and c".
std::string listing(const std::vector<std::string>& items) {
  std::string text;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) text += i + 1 == items.size() ? " and " : ", ";
    text += items[i];
  }
  return text;
}

// The character that starts at `offset` of `text`, which is UTF-8 there.
std::string character_text(std::string_view text, std::size_t offset) {
  static const char digits[] = "0123456789ABCDEF";
  const Utf8Char c = utf8_char_at(text, offset);
  std::string quoted = "'" + printable(text.substr(offset, c.length)) + "'";
  if (c.code_point >= 0x80) {
    std::string hex;
    for (std::uint32_t rest = c.code_point; rest != 0 || hex.size() < 4; rest >>= 4) {
      hex.insert(0, 1, digits[rest & 0xF]);
    }
    quoted += " (U+" + hex + ")";
  }
  return quoted;
}

// What a compiler is called in a warning.
std::string compiler_words(unsigned compiler) {
  return compiler == flex_compiler ? "the Flex SDK's mxmlc" : "the Royale compiler";
}

// What a Mac leaves beside each file it copies to a FAT disk or into a zip
// ("._hero.png", beside hero.png) holds metadata, no asset: it is deleted.
bool looks_like_metadata(std::string_view entry) { return entry.substr(0, 2) == "._"; }

std::string metadata_text(std::string_view entry, const char* kind) {
  return "looks like macOS metadata for " + printable(entry.substr(2)) + ", not " + kind + ": delete it";
}

// What to do about a name: rename the file, unless it is such metadata.
std::string advice(std::string_view entry, const char* kind) {
  return looks_like_metadata(entry) ? printable(entry) + " " + metadata_text(entry, kind) : rename_hint;
}

// ", as for data/hero.png" (and the others that declare that field).
std::string same_field_text(const AssetLists& assets, const FieldReading& reading, unsigned compiler) {
  const std::size_t k = compiler_index(compiler);
  std::string text = ", as for " + asset_place(assets, reading.same_field_as[k]);
  const std::size_t more = reading.same_field_count[k] - 1;
  if (more > 0) text += " and " + std::to_string(more) + (more == 1 ? " other asset" : " other assets");
  return text;
}

// A field that one compiler ends early, or both: the class compiles with
// that field, unless another asset's field is read alike.
std::string early_end_warning(const AssetLists& assets, const FieldReading& reading, std::string_view field,
                              std::string_view key) {
  const NameCheck& check = reading.check;
  const std::size_t first = std::min(check.read_length[0], check.read_length[1]);
  const unsigned at_first = (check.read_length[0] == first ? flex_compiler : 0u) |
                            (check.read_length[1] == first ? royale_compiler : 0u);
  std::string text = character_text(field, first) + " at the end of the name ends the field name";
  if (at_first != both_compilers) {
    text += " for " + compiler_words(at_first) + " (" + compiler_words(both_compilers & ~at_first) + " takes it)";
  }
  const auto field_for = [&](unsigned compiler) {
    return field_prefix + printable(field.substr(0, check.read_length[compiler_index(compiler)]));
  };
  const std::string flex_field = field_for(flex_compiler);
  const std::string royale_field = field_for(royale_compiler);
  const unsigned clashing = compilers_clashing(reading);
  const std::string by_key = " and the Dictionary key \"" + printable(key) + "\"";
  if (flex_field == royale_field && reading.same_field_as[0] == reading.same_field_as[1]) {
    text += clashing == 0 ? ", so xData.as compiles with the field " + flex_field + by_key
                          : ", so the field is " + flex_field + same_field_text(assets, reading, flex_compiler) +
                                ", and xData.as will not compile";
  } else if (clashing == 0) {
    text += ", so xData.as compiles with the field " + flex_field + " for the Flex SDK's mxmlc and " + royale_field +
            " for the Royale compiler," + by_key;
  } else if (clashing == both_compilers) {
    text += ", so the field is " + flex_field + " for the Flex SDK's mxmlc" +
            same_field_text(assets, reading, flex_compiler) + ", and " + royale_field + " for the Royale compiler" +
            same_field_text(assets, reading, royale_compiler) + ", and xData.as will not compile";
  } else {
    const unsigned other = both_compilers & ~clashing;
    text += ", so the field is " + field_for(clashing) + " for " + compiler_words(clashing) +
            same_field_text(assets, reading, clashing) + ", and xData.as will not compile with " +
            compiler_words(clashing) + " (" + compiler_words(other) + " compiles it with the field " +
            field_for(other) + ")";
  }
  return text;
}

void warn_about_name(const AssetLists& assets, const ScannedDirectory* directory, const FieldReading& reading,
                     std::string_view field, std::string_view name, const char* ending, const char* kind) {
  const NameCheck& check = reading.check;
  const std::string entry = std::string(name) + ending;
  const std::string where = place(directory, entry);
  const std::string hint = advice(entry, kind);
  if (check.fault == NameFault::none) {
    report_warning(where, early_end_warning(assets, reading, field, name) + "; " + hint);
    return;
  }
  const std::string character =
      check.fault == NameFault::not_utf8
          ? "the byte " + printable(field.substr(check.offset, 1)) + ", which is not UTF-8 text,"
          : character_text(field, check.offset);
  const std::string embed_field = field_prefix + printable(field);
  if (check.fault == NameFault::breaks_quotes) {
    report_warning(
        where, character + " breaks the quoted embed path and Dictionary key, so xData.as will not compile; " + hint);
    return;
  }
  if (check.rejected_by == both_compilers) {
    report_warning(where, character + " cannot be part of the field name " + embed_field +
                              ", so xData.as will not compile; " + hint);
    return;
  }
  // One compiler family rejects the name; the other takes the character,
  // or reads it as white space that ends the field.
  const unsigned other = both_compilers & ~check.rejected_by;
  const std::size_t other_reads = check.read_length[compiler_index(other)];
  const std::string other_field = field_prefix + printable(field.substr(0, other_reads));
  std::string text = character + " cannot be part of the field name " + embed_field + " for " +
                     compiler_words(check.rejected_by);
  if ((compilers_clashing(reading) & other) != 0) {
    text += ", and " + compiler_words(other) + " ends the field name at " + other_field +
            same_field_text(assets, reading, other) + ", so xData.as will not compile";
  } else if (other_reads <= check.offset) {
    text += " (" + compiler_words(other) + " ends the field name at " + other_field + ")";
  } else if (other_reads < field.size()) {
    text += " (" + compiler_words(other) + " takes it, and ends the field name at " + other_field + ")";
  } else {
    text += " (" + compiler_words(other) + " takes it)";
  }
  report_warning(where, text + "; " + hint);
}

// `taken(kind, asset)`: whether the directory already holds that asset, so
// that renaming the entry to it would replace a file.
template <typename Taken>
void warn_about_odd_ending(const std::string& where, std::string_view entry, Taken taken) {
  std::string fixed(entry);
  for (std::size_t i = fixed.size() - asset_ending_length; i < fixed.size(); ++i) fixed[i] = ascii_lower(fixed[i]);
  const EntryKind fixed_kind = entry_kind(fixed);
  const char* kind = fixed_kind == EntryKind::sound ? "a sound" : "a picture";
  std::string advice;
  if (looks_like_metadata(entry)) {
    advice = "it " + metadata_text(entry, kind);
  } else if (taken(fixed_kind, std::string_view(fixed).substr(0, fixed.size() - asset_ending_length))) {
    advice = printable(fixed) + " is there already: give it another name to embed it too, or remove it";
  } else {
    advice = "rename it to " + printable(fixed) + " to embed it";
  }
  report_warning(where, printable(entry) +
                            " is not embedded: only names ending in \".png\" or \".mp3\", in lower case, are; " +
                            advice);
}

// Where one directory's entries lie in a list: from `begin` up to `end`.
struct Span {
  std::size_t begin;
  std::size_t end;
};

// Whether `directory` is the folder data/ by another spelling, such as its
// full path or "data/../data": the same folder on disk.
bool is_data_folder(const std::string& directory) { return !directory.empty() && is_same_folder(directory, "data"); }

// The entries of one directory (or of none, for entries added before any scan).
struct DirectoryEntries {
  const ScannedDirectory* directory;
  Span pictures;
  Span sounds;
  Span odd_endings;
};

// What the name warnings read of the whole run.
struct Fields {
  std::vector<std::uint32_t> renamed;  // the sounds whose field is embed_NAME$mp3, by id in order
  std::vector<FieldReading> readings;  // read_fields
};

void warn_about_entries(const AssetLists& assets, const Fields& fields, const DirectoryEntries& entries) {
  const ScannedDirectory* directory = entries.directory;
  const std::size_t asset_count =
      entries.pictures.end - entries.pictures.begin + entries.sounds.end - entries.sounds.begin;
  if (directory != nullptr && asset_count > 0 && !is_data_directory(directory->path) &&
      !is_data_folder(directory->path)) {
    // The line names the directory's first asset, so that an editor opens a file.
    const bool sound_first = directory->sound_first || entries.pictures.begin == entries.pictures.end;
    const std::string where =
        sound_first ? place(directory, std::string(name_at(assets.sound_names, entries.sounds.begin)) + ".mp3")
                    : place(directory, std::string(name_at(assets.picture_names, entries.pictures.begin)) + ".png");
    const std::string found_in =
        " found in " + (plain_directory(directory->path).empty() ? "the current directory" : printable(directory->path));
    report_warning(where, asset_count == 1 ? "xData.as embeds from data/ only, so the asset" + found_in +
                                                 " will be looked for under data/; move it there"
                                           : "xData.as embeds from data/ only, so the " + std::to_string(asset_count) +
                                                 " assets" + found_in + " will be looked for under data/; move them there");
  }
  // Only the assets with a reading can be warned about here: those of the
  // directory's pictures, then its sounds, each in id order.
  const auto picture_count = static_cast<std::uint32_t>(name_count(assets.picture_names));
  const auto warn_in = [&](std::uint32_t begin, std::uint32_t end, const NameList& names, const char* ending,
                           const char* kind, std::uint32_t first_id) {
    auto reading = std::lower_bound(fields.readings.begin(), fields.readings.end(), begin,
                                    [](const FieldReading& r, std::uint32_t i) { return r.id < i; });
    for (; reading != fields.readings.end() && reading->id < end; ++reading) {
      warn_about_name(assets, directory, *reading, field_text(assets, fields.renamed, reading->id),
                      name_at(names, reading->id - first_id), ending, kind);
    }
  };
  warn_in(static_cast<std::uint32_t>(entries.pictures.begin), static_cast<std::uint32_t>(entries.pictures.end),
          assets.picture_names, ".png", "a picture", 0);
  warn_in(picture_count + static_cast<std::uint32_t>(entries.sounds.begin),
          picture_count + static_cast<std::uint32_t>(entries.sounds.end), assets.sound_names, ".mp3", "a sound",
          picture_count);
  if (entries.odd_endings.begin == entries.odd_endings.end) return;
  // Only where an ending is odd: the names the fixed endings may meet.
  const auto sorted_names = [](const NameList& list, Span span) {
    std::vector<std::string_view> names;
    for (std::size_t i = span.begin; i < span.end; ++i) names.push_back(name_at(list, i));
    std::sort(names.begin(), names.end());
    return names;
  };
  const std::vector<std::string_view> pictures_here = sorted_names(assets.picture_names, entries.pictures);
  const std::vector<std::string_view> sounds_here = sorted_names(assets.sound_names, entries.sounds);
  const auto taken = [&](EntryKind kind, std::string_view asset) {
    const std::vector<std::string_view>& names = kind == EntryKind::sound ? sounds_here : pictures_here;
    return std::binary_search(names.begin(), names.end(), asset);
  };
  for (std::size_t i = entries.odd_endings.begin; i < entries.odd_endings.end; ++i) {
    const std::string_view entry = name_at(assets.odd_endings, i);
    warn_about_odd_ending(place(directory, entry), entry, taken);
  }
}

// How each directory was named: the first naming of the same directory,
// spelt maybe another way (itself, if none before it is), and for a first
// naming, how many times the directory was given.
struct Namings {
  std::vector<std::size_t> first;
  std::vector<std::size_t> times;
};

// Which folder on disk a naming is: one that cannot be looked at any more
// is told apart by its spelling alone.
struct FolderKey {
  FolderIdentity identity;
  std::size_t spelling;  // for a folder not found: the rank of its spelling

  bool operator<(const FolderKey& other) const {
    return std::make_tuple(identity.found, identity.volume, identity.index, spelling) <
           std::make_tuple(other.identity.found, other.identity.volume, other.identity.index, other.spelling);
  }
  bool operator==(const FolderKey& other) const { return !(*this < other) && !(other < *this); }
};

// Sorted, so that even thousands of arguments cost little; the disk is
// asked once per spelling, so that "data" and its full path are one folder
// too.
Namings namings_of(const std::vector<ScannedDirectory>& directories) {
  const std::size_t count = directories.size();
  std::vector<std::size_t> order(count);
  for (std::size_t i = 0; i < count; ++i) order[i] = i;
  const auto plain = [&](std::size_t i) { return plain_directory(directories[i].path); };
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return plain(a) < plain(b); });
  std::vector<FolderKey> keys(count);
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0 && plain(order[i]) == plain(order[i - 1])) {
      keys[order[i]] = keys[order[i - 1]];
      continue;
    }
    // One folder alone is named once whatever it is: the disk is not asked.
    const std::string& path = directories[order[i]].path;
    FolderKey key{count > 1 ? folder_identity(path.empty() ? "." : path) : FolderIdentity{false, 0, 0}, 0};
    if (!key.identity.found) key = FolderKey{FolderIdentity{false, 0, 0}, i};
    keys[order[i]] = key;
  }
  // By folder, and within one folder in the order given: the first naming leads.
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return keys[a] < keys[b] || (keys[a] == keys[b] && a < b);
  });
  Namings namings{std::vector<std::size_t>(count), std::vector<std::size_t>(count, 0)};
  for (std::size_t i = 0; i < count; ++i) {
    const bool again = i > 0 && keys[order[i]] == keys[order[i - 1]];
    namings.first[order[i]] = again ? namings.first[order[i - 1]] : order[i];
    ++namings.times[namings.first[order[i]]];
  }
  return namings;
}

void warn_about_directories(const AssetLists& assets, const Fields& fields, const Namings& namings) {
  const auto& directories = assets.directories;
  DirectoryEntries entries{nullptr, {0, 0}, {0, 0}, {0, 0}};
  for (std::size_t d = 0; d <= directories.size(); ++d) {
    // The entries up to where directory d starts, or to the end.
    entries.pictures.end = d < directories.size() ? directories[d].first_picture : name_count(assets.picture_names);
    entries.sounds.end = d < directories.size() ? directories[d].first_sound : name_count(assets.sound_names);
    entries.odd_endings.end = d < directories.size() ? directories[d].first_odd_ending : name_count(assets.odd_endings);
    if (d == 0 || namings.first[d - 1] == d - 1) warn_about_entries(assets, fields, entries);
    if (d == directories.size()) break;
    entries = DirectoryEntries{
        &directories[d], {entries.pictures.end, 0}, {entries.sounds.end, 0}, {entries.odd_endings.end, 0}};
  }
}

// A field declared more than once: its name as the class spells it, and
// the assets that declare it, in id order.
struct FieldClash {
  std::string field;
  std::vector<std::uint32_t> ids;
};

// One line per field: each place once, with how often its directory was
// given when that was more than once.
void warn_about_field(const AssetLists& assets, const Namings& namings, const FieldClash& clash) {
  const auto& directories = assets.directories;
  // A place: the first naming of its directory (or none), the kind, the name.
  using Place = std::tuple<std::size_t, bool, std::string_view>;
  std::map<Place, std::size_t> index_of;
  struct Declared {
    std::uint32_t id;
    std::size_t directory;  // its first naming, or directories.size() for none
    std::size_t count;
  };
  std::vector<Declared> places;
  for (std::uint32_t id : clash.ids) {
    const ScannedDirectory* directory = scanned_directory_of_asset(assets, id);
    const std::size_t d = directory == nullptr
                              ? directories.size()
                              : namings.first[static_cast<std::size_t>(directory - directories.data())];
    const Place key{d, is_sound(assets, id), asset_name(assets.picture_names, assets.sound_names, id)};
    auto found = index_of.emplace(key, places.size());
    if (found.second) places.push_back({id, d, 0});
    ++places[found.first->second].count;
  }
  const auto given_text = [&](const Declared& declared) {
    const std::string& path = directories[declared.directory].path;
    const std::string folder =
        plain_directory(path).empty() ? "the current directory" : "'" + printable(path) + "'";
    return folder + " was given " + std::to_string(namings.times[declared.directory]) + " times";
  };
  const std::string declared = "the field " + printable(clash.field) + " is declared " +
                               std::to_string(clash.ids.size()) + " times";
  const std::string where = asset_place(assets, places[0].id);
  const auto given_again = [&](const Declared& declared) {
    return declared.directory < directories.size() && namings.times[declared.directory] > 1;
  };
  if (places.size() == 1 && given_again(places[0])) {
    report_warning(where, declared + ": " + where + ", as " + given_text(places[0]) +
                              ", so xData.as will not compile; give the folder once");
    return;
  }
  std::vector<std::string> listed;
  for (const Declared& place : places) {
    std::string text = asset_place(assets, place.id);
    if (place.count > 1 && given_again(place)) {
      text += " (" + std::to_string(place.count) + " times, as " + given_text(place) + ")";
    } else if (place.count > 1) {
      text += " (" + std::to_string(place.count) + " times)";
    }
    listed.push_back(text);
  }
  report_warning(where, declared + ", for " + listing(listed) +
                            ", so xData.as will not compile; keep one and rename or remove the others");
}

// The fields that a sound named like a picture shares with an asset whose
// name already ends in "$mp3": sound x is embed_x$mp3, as is picture x$mp3.
// `renamed` holds the ids of the sounds named like pictures, `suffixed`
// those of the names ending in "$mp3", both in order.
std::vector<FieldClash> suffix_clashes(const AssetLists& assets, const std::vector<std::uint32_t>& renamed,
                                       const std::vector<std::uint32_t>& suffixed) {
  const NameList& pictures = assets.picture_names;
  const NameList& sounds = assets.sound_names;
  // Names ending in "$mp3" are rare: nothing is built unless there is one.
  std::map<std::string_view, std::vector<std::uint32_t>> by_field;
  for (std::uint32_t id : suffixed) {
    if (!std::binary_search(renamed.begin(), renamed.end(), id)) {
      by_field[asset_name(pictures, sounds, id)].push_back(id);
    }
  }
  std::vector<FieldClash> clashes;
  if (by_field.empty()) return clashes;
  std::map<std::string_view, std::vector<std::uint32_t>> renamed_by_name;
  for (std::uint32_t id : renamed) renamed_by_name[asset_name(pictures, sounds, id)].push_back(id);
  const std::size_t suffix_length = std::string_view(sound_field_suffix).size();
  for (const auto& [field, ids] : by_field) {
    auto sounds_of_base = renamed_by_name.find(field.substr(0, field.size() - suffix_length));
    if (sounds_of_base == renamed_by_name.end()) continue;
    FieldClash clash{field_prefix + std::string(field), ids};
    clash.ids.insert(clash.ids.end(), sounds_of_base->second.begin(), sounds_of_base->second.end());
    std::sort(clash.ids.begin(), clash.ids.end());
    clashes.push_back(clash);
  }
  std::sort(clashes.begin(), clashes.end(),
            [](const FieldClash& a, const FieldClash& b) { return a.ids[0] < b.ids[0]; });
  return clashes;
}

// Puts a group of names NTFS takes for one in runs of one exact name, each
// in id order (so pictures first).
void sort_by_exact_name(const AssetLists& assets, std::vector<std::uint32_t>* group) {
  const auto name = [&](std::uint32_t id) { return asset_name(assets.picture_names, assets.sound_names, id); };
  std::sort(group->begin(), group->end(), [&](std::uint32_t a, std::uint32_t b) {
    const int order = name(a).compare(name(b));
    return order < 0 || (order == 0 && a < b);
  });
}

// Calls `each(begin, sounds, end)` for each run of one exact name in `group`
// (sorted by sort_by_exact_name), the run's pictures before `sounds`.
template <typename Each>
void for_each_run(const AssetLists& assets, const std::vector<std::uint32_t>& group, Each each) {
  const auto name = [&](std::uint32_t id) { return asset_name(assets.picture_names, assets.sound_names, id); };
  const auto picture_count = static_cast<std::uint32_t>(name_count(assets.picture_names));
  for (auto run = group.begin(); run != group.end();) {
    auto run_end = std::find_if(run, group.end(), [&](std::uint32_t id) { return name(id) != name(*run); });
    each(run, std::find_if(run, run_end, [&](std::uint32_t id) { return id >= picture_count; }), run_end);
    run = run_end;
  }
}

// One group of names NTFS takes for one, sorted by sort_by_exact_name: a
// warning per field declared more than once (but those of `told`, told
// about on their own, by field), and one per kind whose file names differ
// only in case.
void warn_about_group(const AssetLists& assets, const Namings& namings,
                      const std::vector<std::uint32_t>& group, const std::vector<std::string>& told) {
  const auto name = [&](std::uint32_t id) { return asset_name(assets.picture_names, assets.sound_names, id); };
  // In a run with a picture the sounds have the field embed_NAME$mp3, so a
  // run gives up to two fields. Its first picture and first sound are the
  // first of their spelling, as a run is in id order.
  std::vector<FieldClash> fields;
  std::vector<std::uint32_t> spellings[2];  // pictures, sounds
  for_each_run(assets, group, [&](auto run, auto sounds, auto run_end) {
    const std::string field = field_prefix + std::string(name(*run));
    if (sounds != run && sounds != run_end) {
      fields.push_back({field, {run, sounds}});
      fields.push_back({field + sound_field_suffix, {sounds, run_end}});
    } else {
      fields.push_back({field, {run, run_end}});
    }
    if (sounds != run) spellings[0].push_back(*run);
    if (sounds != run_end) spellings[1].push_back(*sounds);
  });
  std::sort(fields.begin(), fields.end(), [](const FieldClash& a, const FieldClash& b) { return a.ids < b.ids; });
  for (const FieldClash& clash : fields) {
    if (clash.ids.size() >= 2 && !std::binary_search(told.begin(), told.end(), clash.field)) {
      warn_about_field(assets, namings, clash);
    }
  }
  for (std::vector<std::uint32_t>& kind : spellings) {
    if (kind.size() < 2) continue;
    std::sort(kind.begin(), kind.end());
    std::vector<std::string> places;
    for (std::uint32_t id : kind) places.push_back(asset_place(assets, id));
    report_warning(places[0],
                   listing(places) +
                       " differ only in case, so on a case-insensitive file system (as on Windows and macOS) "
                       "they are the same file; rename all but one");
  }
}

}  // namespace

std::string entry_path(std::string_view directory, std::string_view name) {
  std::string path(directory);
  // "C:" alone is a drive's current folder: a slash after it would name the root.
  const bool drive = drive_names && path.size() == 2 && path[1] == ':';
  if (!path.empty() && !is_separator(path.back()) && !drive) path += '/';
  path.append(name);
  return path;
}

std::string_view plain_directory(std::string_view directory) {
  while (directory.size() >= 2 && directory[0] == '.' && is_separator(directory[1])) {
    directory.remove_prefix(1);
    while (!directory.empty() && is_separator(directory[0])) directory.remove_prefix(1);
  }
  while (directory.size() > 1 && is_separator(directory.back())) directory.remove_suffix(1);
  return directory == "." ? std::string_view() : directory;
}

bool is_data_directory(std::string_view directory) { return plain_directory(directory) == "data"; }

std::vector<std::uint32_t> report_name_warnings(const AssetLists& assets) {
  NameSurvey survey = survey_names(assets.picture_names, assets.sound_names);
  // Every sound named like a picture is in a group with it, so the groups
  // tell which sounds have the field embed_NAME$mp3.
  std::vector<std::vector<std::uint32_t>>& groups = survey.clash_groups;
  Fields fields;
  for (std::vector<std::uint32_t>& group : groups) {
    sort_by_exact_name(assets, &group);
    for_each_run(assets, group, [&](auto run, auto sounds, auto run_end) {
      if (sounds != run) fields.renamed.insert(fields.renamed.end(), sounds, run_end);
    });
  }
  std::sort(fields.renamed.begin(), fields.renamed.end());
  fields.readings = read_fields(assets, fields.renamed, survey.names_to_check);
  const Namings namings = namings_of(assets.directories);
  warn_about_directories(assets, fields, namings);
  // A field that such a sound shares with a name ending in "$mp3" is in no
  // group: found apart, before the groups are told about, so that each
  // field is told once.
  const std::vector<FieldClash> apart = suffix_clashes(assets, fields.renamed, survey.suffixed_names);
  std::vector<std::string> told;
  for (const FieldClash& clash : apart) told.push_back(clash.field);
  std::sort(told.begin(), told.end());
  for (const std::vector<std::uint32_t>& group : groups) warn_about_group(assets, namings, group, told);
  for (const FieldClash& clash : apart) warn_about_field(assets, namings, clash);
  flush_warnings();
  // By index among the sounds, for the class.
  const auto picture_count = static_cast<std::uint32_t>(name_count(assets.picture_names));
  for (std::uint32_t& id : fields.renamed) id -= picture_count;
  return std::move(fields.renamed);
}
