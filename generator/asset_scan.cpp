#include "asset_scan.h"

#include <cstring>
#include <string>
#include <vector>

#include "code_page.h"
#include "code_page_warnings.h"
#include "diagnostics.h"
#include "directory_stream.h"
#include "name_warnings.h"
#include "system.h"

namespace {

bool ends_with(const char* name, std::size_t length, const char* ending) {
  std::size_t ending_length = std::strlen(ending);
  return length >= ending_length &&
         std::memcmp(name + length - ending_length, ending, ending_length) == 0;
}

// `ending` is lower case.
bool ends_with_any_case(const char* name, std::size_t length, const char* ending) {
  std::size_t ending_length = std::strlen(ending);
  if (length < ending_length) return false;
  for (std::size_t i = 0; i < ending_length; ++i) {
    char c = name[length - ending_length + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != ending[i]) return false;
  }
  return true;
}

void report_unopened(const char* path) {
  std::string why = system_error_text(directory_error());
  if (std::strlen(path) > static_cast<std::size_t>(MAX_DIRECTORY_PATH)) {
    why = "the path is longer than " + std::to_string(MAX_DIRECTORY_PATH) + " bytes";
  }
  report_error("cannot open directory '" + printable(path) + "': " + why);
  // "as3embed --help" must not leave the user guessing.
  if (path[0] == '-') {
    report_note("as3embed takes no options; every argument is a directory to scan. Usage: as3embed [DIRECTORY ...]");
  }
}

// A name that the search's record cannot hold comes cut, so a name that
// nearly fills it (a character takes up to 4 bytes) is looked up by the
// names the file system holds. Returns false when one was cut.
bool report_cut_names(const char* path) {
  char pattern[MAX_PATH + 3];
  std::vector<std::string> names;
  if (!make_search_pattern(path, pattern) || !list_names_too_long(pattern, &names)) return true;
  for (const std::string& name : names) {
    report_error("cannot list '" + printable(entry_path(path, name)) + "' whole: its name takes " +
                 std::to_string(name.size()) + " bytes, more than the " + std::to_string(MAX_PATH - 1) +
                 " the directory search holds");
  }
  return names.empty();
}

ScannedDirectory directory_start(const char* path, const AssetLists& assets) {
  const auto count = [](const NameList& list) { return static_cast<std::uint32_t>(name_count(list)); };
  return ScannedDirectory{path, count(assets.picture_names), count(assets.sound_names), count(assets.odd_endings)};
}

}  // namespace

void classify_entry(const char* name, AssetLists* assets) {
  std::size_t length = std::strlen(name);
  if (ends_with(name, length, ".png")) {
    add_name(&assets->picture_names, std::string_view(name, length - 4));
  } else if (ends_with(name, length, ".mp3")) {
    add_name(&assets->sound_names, std::string_view(name, length - 4));
  } else if (ends_with_any_case(name, length, ".png") || ends_with_any_case(name, length, ".mp3")) {
    add_name(&assets->odd_endings, std::string_view(name, length));
  }
}

bool is_asset_entry(const std::string& name) {
  return ends_with(name.c_str(), name.size(), ".png") || ends_with(name.c_str(), name.size(), ".mp3");
}

bool scan_directory(const char* path, AssetLists* assets, Echo* echo) {
  DirectoryStream* stream = open_directory(path);
  if (stream == nullptr) {
    report_unopened(path);
    return false;
  }
  assets->directories.push_back(directory_start(path, *assets));
  ScannedDirectory& here = assets->directories.back();
  bool nearly_full = false;
  while (const DirectoryEntry* entry = read_directory(stream)) {
    echo_name(echo, entry->name);
    classify_entry(entry->name, assets);
    // The byte looked at first is a NUL for most names, which ends the test.
    nearly_full = nearly_full || (entry->name[MAX_PATH - 5] != '\0' && std::memchr(entry->name, '\0', MAX_PATH - 4) == nullptr);
    // A sound before any picture: the warnings name the first asset found.
    if (name_count(assets->picture_names) == here.first_picture &&
        name_count(assets->sound_names) == here.first_sound + 1) {
      here.sound_first = true;
    }
  }
  // What was read before a failure stays in the lists, but the scan is not whole.
  const DWORD read_error = stream->read_error;
  close_directory(stream);
  if (read_error != 0) {
    report_error("cannot read directory '" + printable(path) + "' to its end: " + system_error_text(read_error));
    return false;
  }
  warn_about_code_page(path);
  return !nearly_full || report_cut_names(path);
}
