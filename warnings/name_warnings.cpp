#include "name_warnings.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <vector>

#include "diagnostics.h"
#include "name_clashes.h"
#include "name_rules.h"

namespace {

const char* const rename_hint = "rename the file to use only letters, digits, '_' and '$'";

bool is_separator(char c) { return c == '/' || c == '\\'; }

// The directory an entry came from: the last one that started at or before
// it; none for entries added before any scan.
const ScannedDirectory* directory_of(const AssetLists& assets, std::uint32_t ScannedDirectory::*start,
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
    return place(directory_of(assets, &ScannedDirectory::first_picture, id),
                 std::string(name_at(assets.picture_names, id)) + ".png");
  }
  const std::size_t sound = id - picture_count;
  return place(directory_of(assets, &ScannedDirectory::first_sound, sound),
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

void warn_about_name(const ScannedDirectory* directory, std::string_view name, const char* ending) {
  const NameCheck check = check_asset_name(name);
  if (check.fault == NameFault::none) return;
  const std::string where = place(directory, std::string(name) + ending);
  const std::string character = character_text(name, check);
  if (check.fault == NameFault::breaks_quotes) {
    report_warning(
        where,
        character + " breaks the quoted embed path and Dictionary key, so xData.as will not compile; " + rename_hint);
  } else {
    report_warning(where, character + " cannot be part of the field name embed_" + printable(name) +
                              ", so xData.as will not compile; " + rename_hint);
  }
}

void warn_about_odd_ending(const std::string& where, std::string_view entry) {
  std::string fixed(entry);
  for (std::size_t i = fixed.size() - 4; i < fixed.size(); ++i) {
    if (fixed[i] >= 'A' && fixed[i] <= 'Z') fixed[i] = static_cast<char>(fixed[i] - 'A' + 'a');
  }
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
bool is_data_folder(const std::string& directory) {
  std::error_code failed;
  return !directory.empty() && std::filesystem::equivalent(directory, "data", failed) && !failed;
}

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
    const std::string where = directory->path.empty() ? "." : printable(directory->path);
    report_warning(where, "xData.as embeds from data/ only, so the " + std::to_string(asset_count) +
                              (asset_count == 1 ? " asset" : " assets") +
                              " found here will be looked for under data/; move them there");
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

// One group of names equal but for case: a warning per field declared more
// than once, and one per kind whose file names differ only in case.
void warn_about_group(const AssetLists& assets, std::vector<std::uint32_t> group) {
  const auto name = [&](std::uint32_t id) { return asset_name(assets.picture_names, assets.sound_names, id); };
  // Runs of one exact name, each in id order, the runs in the order found.
  std::sort(group.begin(), group.end(), [&](std::uint32_t a, std::uint32_t b) {
    const int order = name(a).compare(name(b));
    return order < 0 || (order == 0 && a < b);
  });
  std::vector<std::vector<std::uint32_t>> fields;
  for (auto run = group.begin(); run != group.end();) {
    auto run_end = std::find_if(run, group.end(), [&](std::uint32_t id) { return name(id) != name(*run); });
    if (run_end - run >= 2) fields.emplace_back(run, run_end);
    run = run_end;
  }
  std::sort(fields.begin(), fields.end());
  for (const std::vector<std::uint32_t>& same : fields) {
    std::vector<std::string> places;
    for (std::uint32_t id : same) places.push_back(asset_place(assets, id));
    report_warning(places[0], "the field embed_" + printable(name(same[0])) + " is declared " +
                                  std::to_string(places.size()) + " times, for " + listing(places) +
                                  ", so xData.as will not compile; keep one and rename or remove the others");
  }
  // Per kind, the first asset of each spelling, in the order found.
  const std::uint32_t picture_count = static_cast<std::uint32_t>(name_count(assets.picture_names));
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
  if (!path.empty() && !is_separator(path.back())) path += '/';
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
  for (const std::vector<std::uint32_t>& group : case_clash_groups(assets.picture_names, assets.sound_names)) {
    warn_about_group(assets, group);
  }
  flush_warnings();
}
