#include "asset_scan.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "asset_endings.h"
#include "code_page.h"
#include "code_page_warnings.h"
#include "diagnostics.h"
#include "directory_stream.h"
#include "name_warnings.h"
#include "system.h"

namespace {

void report_unopened(const char* path) {
  std::string why = system_error_text(directory_error());
  if (std::strlen(path) > static_cast<std::size_t>(MAX_DIRECTORY_PATH)) {
    why = "the path is longer than " + std::to_string(MAX_DIRECTORY_PATH) + " bytes";
  }
  report_error("cannot open directory '" + printable(path) + "': " + why);
  // "as3embed --help" must not leave the user guessing.
  if (path[0] == '-') {
    report_note("as3embed " AS3EMBED_VERSION
                " takes no options; every argument is a directory to scan. Usage: as3embed [DIRECTORY ...]");
  }
}

// A name that the search's record cannot hold comes cut, so a name that
// nearly fills it (a character takes up to 4 bytes) is looked up by the
// names the file system holds. Returns false when one was cut, or when that
// second listing failed, so that a cut name is never taken for a whole one.
bool report_cut_names(const char* path) {
  char pattern[MAX_PATH + 3];
  std::vector<std::string> names;
  if (!make_search_pattern(path, pattern)) return true;
  if (!list_names_too_long(pattern, &names)) {
    report_error("cannot list directory '" + printable(path) + "' again for the names the directory search cuts: " +
                 system_error_text(directory_error()));
    return false;
  }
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

namespace {

// The asset's name: the entry's less its ending, which entry_kind found.
inline std::string_view asset_name(std::string_view name) {
  return std::string_view(name.data(), name.size() - asset_ending_length);
}

// classify_entry for a name whose first `readable` bytes may be read (the
// lists copy names in chunks); returns the kind it filed the name as.
inline EntryKind file_entry(std::string_view name, std::size_t readable, AssetLists* assets) {
  const EntryKind kind = entry_kind(name);
  switch (kind) {
    case EntryKind::picture:
      add_name_in_chunks(&assets->picture_names, asset_name(name), readable);
      break;
    case EntryKind::sound:
      add_name_in_chunks(&assets->sound_names, asset_name(name), readable);
      break;
    case EntryKind::odd_ending: add_name_in_chunks(&assets->odd_endings, name, readable); break;
    case EntryKind::other: break;
  }
  return kind;
}

}  // namespace

void classify_entry(std::string_view name, AssetLists* assets) { file_entry(name, name.size(), assets); }

bool scan_directory(const char* path, AssetLists* assets, Echo* echo) {
  // Closed on every way out, running out of memory mid-scan (std::bad_alloc)
  // among them.
  const std::unique_ptr<DirectoryStream, void (*)(DirectoryStream*)> stream(open_directory(path), close_directory);
  if (stream == nullptr) {
    report_unopened(path);
    return false;
  }
  assets->directories.push_back(directory_start(path, *assets));
  ScannedDirectory& here = assets->directories.back();
  bool nearly_full = false;
  for (const DirectoryEntry* entry = read_directory(stream.get()); entry != nullptr;
       entry = read_directory_after_entry(stream.get())) {
    const std::string_view name(entry->name, entry->length);
    echo_name(echo, name, directory_entry_readable);
    // A sound before any picture: the warnings name the first asset found.
    if (file_entry(name, directory_entry_readable, assets) == EntryKind::sound &&
        name_count(assets->sound_names) == here.first_sound + 1 &&
        name_count(assets->picture_names) == here.first_picture) {
      here.sound_first = true;
    }
    // A name the record may have cut: within a character (up to 4 bytes) of its room.
    if (__builtin_expect(name.size() >= static_cast<std::size_t>(MAX_PATH - 4), 0)) nearly_full = true;
  }
  // What was read before a failure stays in the lists, but the scan is not whole.
  const DWORD read_error = stream->read_error;
  if (read_error != 0) {
    report_error("cannot read directory '" + printable(path) + "' to its end: " + system_error_text(read_error));
    return false;
  }
  warn_about_code_page(path);
  return !nearly_full || report_cut_names(path);
}
