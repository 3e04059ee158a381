#include "name_warnings.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <map>
#include <vector>

#include "ascii_case.h"
#include "asset_endings.h"
#include "diagnostics.h"
#include "field_names.h"
#include "name_clashes.h"
#include "name_rules.h"
#include "path_names.h"
#include "system.h"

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

std::string place(const ScannedDirectory* directory, std::string_view entry) {
  return printable(entry_path(directory == nullptr ? "" : directory->path, entry));
}

std::string asset_place(const AssetLists& assets, std::uint32_t id) {
  const std::size_t picture_count = name_count(assets.picture_names);
  if (id < picture_count) {
    return place(scanned_directory_of(assets, &ScannedDirectory::first_picture, id),
                 std::string(name_at(assets.picture_names, id)) + ".png");
  }
  const std::size_t sound = id - picture_count;
  return place(scanned_directory_of(assets, &ScannedDirectory::first_sound, sound),
               std::string(name_at(assets.sound_names, sound)) + ".mp3");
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

std::string character_text(std::string_view name, const NameCheck& check) {
  static const char digits[] = "0123456789ABCDEF";
  const std::string_view bytes = name.substr(check.offset, check.length);
  if (check.fault == NameFault::not_utf8) return "the byte " + printable(bytes) + ", which is not UTF-8 text,";
  std::string text = "'" + printable(bytes) + "'";
  if (check.code_point >= 0x80) {
    std::string hex;
    for (std::uint32_t rest = check.code_point; rest != 0 || hex.size() < 4; rest >>= 4) {
      hex.insert(0, 1, digits[rest & 0xF]);
    }
    text += " (U+" + hex + ")";
  }
  return text;
}

// What a compiler is called in a warning.
const char* compiler_words(unsigned compiler) {
  return compiler == flex_compiler ? "the Flex SDK's mxmlc" : "the Royale compiler";
}

void warn_about_name(const ScannedDirectory* directory, std::string_view name, const char* ending) {
  const NameCheck check = check_asset_name(name);
  if (check.fault == NameFault::none) return;
  const std::string where = place(directory, std::string(name) + ending);
  const std::string character = character_text(name, check);
  if (check.fault == NameFault::breaks_quotes) {
    report_warning(
        where,
        character + " breaks the quoted embed path and Dictionary key, so xData.as will not compile; " + rename_hint);
  } else if (check.rejected_by == both_compilers) {
    report_warning(where, character + " cannot be part of the field name embed_" + printable(name) +
                              ", so xData.as will not compile; " + rename_hint);
  } else {
    // One compiler family rejects the name, the other builds the class.
    const unsigned other = both_compilers & ~check.rejected_by;
    report_warning(where, character + " cannot be part of the field name embed_" + printable(name) + " for " +
                              compiler_words(check.rejected_by) + " (" + compiler_words(other) + " takes it); " +
                              rename_hint);
  }
}

void warn_about_odd_ending(const std::string& where, std::string_view entry) {
  std::string fixed(entry);
  for (std::size_t i = fixed.size() - asset_ending_length; i < fixed.size(); ++i) fixed[i] = ascii_lower(fixed[i]);
  report_warning(where,
                 printable(entry) +
                     " is not embedded: only names ending in \".png\" or \".mp3\", in lower case, are; rename it to " +
                     printable(fixed) + " to embed it");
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

void warn_about_entries(const AssetLists& assets, const DirectoryEntries& entries) {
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
  for (std::size_t i = entries.pictures.begin; i < entries.pictures.end; ++i) {
    warn_about_name(directory, name_at(assets.picture_names, i), ".png");
  }
  for (std::size_t i = entries.sounds.begin; i < entries.sounds.end; ++i) {
    warn_about_name(directory, name_at(assets.sound_names, i), ".mp3");
  }
  for (std::size_t i = entries.odd_endings.begin; i < entries.odd_endings.end; ++i) {
    const std::string_view entry = name_at(assets.odd_endings, i);
    warn_about_odd_ending(place(directory, entry), entry);
  }
}

// For each directory, whether an earlier one is the same, spelt maybe
// another way; sorted, so that even thousands of arguments cost little.
std::vector<bool> named_before(const std::vector<ScannedDirectory>& directories) {
  std::vector<std::size_t> order(directories.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  const auto plain = [&](std::size_t i) { return plain_directory(directories[i].path); };
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return plain(a) < plain(b); });
  std::vector<bool> seen(directories.size(), false);
  for (std::size_t i = 1; i < order.size(); ++i) seen[order[i]] = plain(order[i]) == plain(order[i - 1]);
  return seen;
}

void warn_about_directories(const AssetLists& assets) {
  const auto& directories = assets.directories;
  const std::vector<bool> repeated = named_before(directories);
  DirectoryEntries entries{nullptr, {0, 0}, {0, 0}, {0, 0}};
  for (std::size_t d = 0; d <= directories.size(); ++d) {
    // The entries up to where directory d starts, or to the end.
    entries.pictures.end = d < directories.size() ? directories[d].first_picture : name_count(assets.picture_names);
    entries.sounds.end = d < directories.size() ? directories[d].first_sound : name_count(assets.sound_names);
    entries.odd_endings.end = d < directories.size() ? directories[d].first_odd_ending : name_count(assets.odd_endings);
    if (d == 0 || !repeated[d - 1]) warn_about_entries(assets, entries);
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

void warn_about_field(const AssetLists& assets, const FieldClash& clash) {
  std::vector<std::string> places;
  for (std::uint32_t id : clash.ids) places.push_back(asset_place(assets, id));
  report_warning(places[0], "the field " + printable(clash.field) + " is declared " + std::to_string(places.size()) +
                                " times, for " + listing(places) +
                                ", so xData.as will not compile; keep one and rename or remove the others");
}

bool ends_in_sound_suffix(std::string_view name) {
  const std::string_view suffix(sound_field_suffix);
  return name.size() >= suffix.size() && name.substr(name.size() - suffix.size()) == suffix;
}

// The fields that a sound named like a picture shares with an asset whose
// name already ends in "$mp3": sound x is embed_x$mp3, as is picture x$mp3.
// `renamed` holds the ids of the sounds named like pictures.
std::vector<FieldClash> suffix_clashes(const AssetLists& assets, const std::vector<std::uint32_t>& renamed) {
  const NameList& pictures = assets.picture_names;
  const NameList& sounds = assets.sound_names;
  const auto count = static_cast<std::uint32_t>(name_count(pictures) + name_count(sounds));
  // Names ending in "$mp3" are rare: nothing is built unless there is one.
  std::map<std::string_view, std::vector<std::uint32_t>> by_field;
  for (std::uint32_t id = 0; id < count; ++id) {
    const std::string_view name = asset_name(pictures, sounds, id);
    if (ends_in_sound_suffix(name) && !std::binary_search(renamed.begin(), renamed.end(), id)) {
      by_field[name].push_back(id);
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

// Puts a group of names equal but for case in runs of one exact name, each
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

// One group of names equal but for case, sorted by sort_by_exact_name: a
// warning per field declared more than once (but those of `told`, told about
// on their own), and one per kind whose file names differ only in case.
void warn_about_group(const AssetLists& assets, const std::vector<std::uint32_t>& group,
                      const std::vector<FieldClash>& told) {
  const auto name = [&](std::uint32_t id) { return asset_name(assets.picture_names, assets.sound_names, id); };
  const std::uint32_t picture_count = static_cast<std::uint32_t>(name_count(assets.picture_names));
  // In a run with a picture the sounds have the field embed_NAME$mp3, so a
  // run gives up to two fields.
  std::vector<FieldClash> fields;
  for_each_run(assets, group, [&](auto run, auto sounds, auto run_end) {
    const std::string field = field_prefix + std::string(name(*run));
    if (sounds != run && sounds != run_end) {
      fields.push_back({field, {run, sounds}});
      fields.push_back({field + sound_field_suffix, {sounds, run_end}});
    } else {
      fields.push_back({field, {run, run_end}});
    }
  });
  std::sort(fields.begin(), fields.end(), [](const FieldClash& a, const FieldClash& b) { return a.ids < b.ids; });
  for (const FieldClash& clash : fields) {
    const bool told_apart =
        std::any_of(told.begin(), told.end(), [&](const FieldClash& t) { return t.field == clash.field; });
    if (clash.ids.size() >= 2 && !told_apart) warn_about_field(assets, clash);
  }
  // Per kind, the first asset of each spelling, in the order found.
  for (int kind = 0; kind < 2; ++kind) {
    std::vector<std::uint32_t> spellings;
    for (std::uint32_t id : group) {
      if ((id < picture_count) != (kind == 0)) continue;
      auto same =
          std::find_if(spellings.begin(), spellings.end(), [&](std::uint32_t s) { return name(s) == name(id); });
      if (same == spellings.end()) {
        spellings.push_back(id);
      } else if (id < *same) {
        *same = id;
      }
    }
    if (spellings.size() < 2) continue;
    std::sort(spellings.begin(), spellings.end());
    std::vector<std::string> places;
    for (std::uint32_t id : spellings) places.push_back(asset_place(assets, id));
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

void report_name_warnings(const AssetLists& assets) {
  warn_about_directories(assets);
  // Every sound named like a picture is in a group with it, so the groups
  // tell which sounds have the field embed_NAME$mp3. A field that such a
  // sound shares with a name ending in "$mp3" is in no group: found apart,
  // before the groups are told about, so that each field is told once.
  std::vector<std::vector<std::uint32_t>> groups = case_clash_groups(assets.picture_names, assets.sound_names);
  std::vector<std::uint32_t> renamed;
  for (std::vector<std::uint32_t>& group : groups) {
    sort_by_exact_name(assets, &group);
    for_each_run(assets, group, [&](auto run, auto sounds, auto run_end) {
      if (sounds != run) renamed.insert(renamed.end(), sounds, run_end);
    });
  }
  std::sort(renamed.begin(), renamed.end());
  const std::vector<FieldClash> apart = suffix_clashes(assets, renamed);
  for (const std::vector<std::uint32_t>& group : groups) warn_about_group(assets, group, apart);
  for (const FieldClash& clash : apart) warn_about_field(assets, clash);
  flush_warnings();
}
