// Any list of entry names (any bytes but NUL and '/') through the
// classification and the class writer; the text must keep its laws.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "asset_scan.h"
#include "class_file.h"
#include "fuzz_law.h"
#include "name_lists.h"

namespace {

bool append(void* text, const char* bytes, std::size_t length) {
  static_cast<std::string*>(text)->append(bytes, length);
  return true;
}

std::string class_text(const Names& pictures, const Names& sounds, std::size_t piece_size) {
  std::string text;
  require(write_class_text(TextSink{&append, &text, piece_size}, name_list(pictures), name_list(sounds),
                           sounds_named_like(pictures, sounds)),
          "a write into memory failed");
  return text;
}

bool ends_with(const std::string& name, const char* ending) {
  return name.size() >= 4 && name.compare(name.size() - 4, 4, ending) == 0;
}

// Moves `*at` past `part`, which `text` must hold there.
void expect(const std::string& text, std::size_t* at, const std::string& part, const char* what) {
  require(text.compare(*at, part.size(), part) == 0, what);
  *at += part.size();
}

// The lines of one kind, each name in its two places per line; the field of
// a name in `renamed` ends in "$mp3".
void expect_lines(const std::string& text, std::size_t* at, const Names& names, const char* before,
                  const char* between, const char* after, const char* what, const std::set<std::string>& renamed = {}) {
  for (const std::string& name : names) {
    const std::string field = renamed.count(name) != 0 ? name + "$mp3" : name;
    expect(text, at, before + name + between + field + after, what);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The first byte picks the size of the pieces the writer hands over:
  // small ones put piece boundaries everywhere in the text, large ones let
  // most lines be copied whole, with a boundary now and then.
  std::size_t piece_size = class_write_size;
  if (size > 0) piece_size = data[0] < 128 ? 1 + data[0] % 97 : std::size_t{data[0]} * 16;
  std::vector<std::string> entries(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == '\0' || data[i] == '/') {
      entries.emplace_back();
    } else {
      entries.back() += static_cast<char>(data[i]);
    }
  }

  AssetLists assets;
  Names pictures, sounds;
  for (const std::string& entry : entries) {
    classify_entry(entry.c_str(), &assets);
    if (ends_with(entry, ".png")) pictures.push_back(entry.substr(0, entry.size() - 4));
    if (ends_with(entry, ".mp3")) sounds.push_back(entry.substr(0, entry.size() - 4));
  }
  require(names_in(assets.picture_names) == pictures, "pictures are the names ending in .png, less it");
  require(names_in(assets.sound_names) == sounds, "sounds are the names ending in .mp3, less it");

  const std::string text = class_text(pictures, sounds, piece_size);
  std::size_t expected_size = 278;
  bool line_feed_in_a_name = false;
  for (const std::string& name : pictures) expected_size += 107 + 4 * name.size();
  // A sound named like a picture has the field embed_NAME$mp3: 4 more bytes in each of its lines.
  const std::set<std::string> renamed(pictures.begin(), pictures.end());
  for (const std::string& name : sounds) expected_size += 105 + 4 * name.size() + 8 * renamed.count(name);
  for (const Names* names : {&pictures, &sounds}) {
    for (const std::string& name : *names) line_feed_in_a_name |= name.find('\n') != std::string::npos;
  }
  require(text.size() == expected_size,
          "278 bytes, 107 + 4n per picture and 105 + 4n per sound, 8 more for a sound named like a picture");
  if (!line_feed_in_a_name) {
    std::size_t lines = 0;
    for (char c : text) lines += c == '\n';
    require(lines == 17 + 2 * (pictures.size() + sounds.size()), "17 lines and two per asset");
  }

  // The text is the empty class with each asset's two lines put in their
  // places, and nothing else: every name stands in exactly four places.
  const std::string empty = class_text({}, {}, class_write_size);
  const std::size_t picture_embeds = empty.find(" public class xData {  \n \n\n") + 27;
  const std::size_t sound_embeds = picture_embeds + 1;
  const std::size_t picture_entries = empty.find("void { \n") + 8;
  const std::size_t sound_entries = empty.find("void { \n", picture_entries) + 8;
  std::size_t at = 0;
  expect(text, &at, empty.substr(0, picture_embeds), "the class head");
  expect_lines(text, &at, pictures, "   [Embed(source = \"data/", ".png\")] private static var embed_",
               ":Class; \n", "a picture's embed line");
  expect(text, &at, empty.substr(picture_embeds, sound_embeds - picture_embeds), "the gap");
  expect_lines(text, &at, sounds, "   [Embed(source = \"data/", ".mp3\")] private static var embed_",
               ":Class; \n", "a sound's embed line", renamed);
  expect(text, &at, empty.substr(sound_embeds, picture_entries - sound_embeds), "loadPic's head");
  expect_lines(text, &at, pictures, "   dict[\"", "\"] = (new embed_", ").bitmapData; \n",
               "a picture's dictionary line");
  expect(text, &at, empty.substr(picture_entries, sound_entries - picture_entries), "loadSnd's head");
  expect_lines(text, &at, sounds, "   dict[\"", "\"] = (new embed_", ") as Sound; \n",
               "a sound's dictionary line", renamed);
  expect(text, &at, empty.substr(sound_entries), "the class tail");
  require(at == text.size(), "nothing after the class");
  return 0;
}
