#include "class_file.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "diagnostics.h"
#include "replace_file.h"
#include "system.h"

namespace {

// The templates of the class text, in the order they are written. Those with
// "%s" are written once per name of their list, the name in place of each.
const char* const file_start =
    "package  { \n "
    "import flash.utils.Dictionary;  \n "
    "import flash.media.Sound;  \n "
    " public class xData {  \n \n"
    "\n";
constexpr std::string_view picture_field =
    "   [Embed(source = \"data/%s.png\")] private static var embed_%s:Class; \n";
const char* const after_picture_fields = "\n";
constexpr std::string_view sound_field = "   [Embed(source = \"data/%s.mp3\")] private static var embed_%s:Class; \n";
const char* const load_pic_start =
    "\n"
    "  public static function loadPic(dict:Dictionary):void { \n";
constexpr std::string_view picture_entry = "   dict[\"%s\"] = (new embed_%s).bitmapData; \n";
const char* const load_snd_start =
    "  }//loadpic \n\n"
    "  public static function loadSnd(dict:Dictionary):void { \n";
constexpr std::string_view sound_entry = "   dict[\"%s\"] = (new embed_%s) as Sound; \n";
const char* const file_end =
    "  }//loadsnd \n\n"
    "\n }//classend \n"
    "}//package \n";

// A line's template cut at its two "%s" marks: the name, then the field.
// Cut at compile time, so that each piece is copied by its known size.
struct LineTemplate {
  std::string_view before_name;
  std::string_view before_field;
  std::string_view after_field;
};

constexpr LineTemplate cut_line(std::string_view format) {
  const std::size_t name = format.find("%s");
  const std::size_t field = format.find("%s", name + 2);
  return LineTemplate{format.substr(0, name), format.substr(name + 2, field - name - 2), format.substr(field + 2)};
}

constexpr bool holds_two_marks(std::string_view format) {
  const std::size_t name = format.find("%s");
  if (name == std::string_view::npos) return false;
  const std::size_t field = format.find("%s", name + 2);
  return field != std::string_view::npos && format.find("%s", field + 2) == std::string_view::npos;
}

static_assert(holds_two_marks(picture_field) && holds_two_marks(sound_field) && holds_two_marks(picture_entry) &&
                  holds_two_marks(sound_entry),
              "each line holds the name and then the field");

constexpr LineTemplate picture_field_line = cut_line(picture_field);
constexpr LineTemplate sound_field_line = cut_line(sound_field);
constexpr LineTemplate picture_entry_line = cut_line(picture_entry);
constexpr LineTemplate sound_entry_line = cut_line(sound_entry);

// The class text on its way to the sink, gathered into large writes. The
// buffer is not cleared first: a small class then touches only the few
// pages of it that it fills.
struct ClassOutput {
  const TextSink& sink;
  std::unique_ptr<char[]> buffer;
  std::size_t size;
  std::size_t used;
  bool failed;
};

void flush(ClassOutput* out) {
  if (!out->failed && out->used > 0 && !out->sink.write(out->sink.context, out->buffer.get(), out->used)) {
    out->failed = true;
  }
  out->used = 0;
}

void put_across(ClassOutput* out, std::string_view text) {
  while (!text.empty() && !out->failed) {
    if (out->used == out->size) flush(out);
    std::size_t part = std::min(text.size(), out->size - out->used);
    std::memcpy(out->buffer.get() + out->used, text.data(), part);
    out->used += part;
    text.remove_prefix(part);
  }
}

void put(ClassOutput* out, std::string_view text) {
  if (text.size() <= out->size - out->used) {
    std::memcpy(out->buffer.get() + out->used, text.data(), text.size());
    out->used += text.size();
  } else {
    put_across(out, text);
  }
}

char* copy_to(char* at, std::string_view text) {
  std::memcpy(at, text.data(), text.size());
  return at + text.size();
}

// A name is copied inline in 16-byte chunks, the first two whatever its
// size: most names are shorter than two. The copy may read and write up to
// `name_slack` bytes past the name's end, which the caller must own.
constexpr std::size_t name_chunk = 16;
constexpr std::size_t name_slack = 2 * name_chunk;

char* copy_in_chunks(char* at, const char* name, std::size_t size) {
  std::memcpy(at, name, name_chunk);
  std::memcpy(at + name_chunk, name + name_chunk, name_chunk);
  for (std::size_t done = 2 * name_chunk; done < size; done += name_chunk) {
    std::memcpy(at + done, name + done, name_chunk);
  }
  return at + size;
}

// Writes `line` once per name, with the name in place of both marks. The
// names at the indices `renamed` lists (in order) get `field_suffix` after
// the field's mark. This runs for every line of the class: a line with room
// for the name's slack, whose name is followed by as many of the list's
// bytes, is copied in without a check per piece, the pieces by sizes known
// when compiling (`line` is a template parameter for that). The lists and
// the buffer are read into locals once: a store through char* could
// otherwise be taken to change them.
template <const LineTemplate& line>
void put_each(ClassOutput* out, const NameList& names, const std::vector<std::uint32_t>& renamed = {},
              std::string_view field_suffix = {}) {
  constexpr std::size_t literal_size = line.before_name.size() + line.before_field.size() + line.after_field.size();
  const std::size_t count = name_count(names);
  const std::uint32_t* const ends = names.ends.items;
  // A list of empty names has no buffer; a name must still point somewhere.
  const char* const bytes = names.bytes.items != nullptr ? names.bytes.items : "";
  // Only a name ending before this has `name_slack` of the list's bytes after it.
  const std::size_t quick_names_end =
      names.bytes.count >= name_slack ? names.bytes.count - name_slack + 1 : 0;
  char* const buffer = out->buffer.get();
  const std::size_t size = out->size;
  const std::uint32_t* next_renamed = renamed.data();
  const std::uint32_t* const renamed_end = next_renamed + renamed.size();
  std::size_t used = out->used;
  std::size_t start = 0;
  for (std::size_t n = 0; n < count; ++n) {
    const std::size_t end = ends[n];
    const std::string_view name(bytes + start, end - start);
    start = end;
    const bool suffixed = next_renamed != renamed_end && *next_renamed == n;
    if (suffixed) ++next_renamed;
    const std::size_t line_size = literal_size + 2 * name.size() + (suffixed ? field_suffix.size() : 0);
    if (end < quick_names_end && line_size + name_slack <= size - used) {
      char* at = buffer + used;
      std::memcpy(at, line.before_name.data(), line.before_name.size());
      at = copy_in_chunks(at + line.before_name.size(), name.data(), name.size());
      std::memcpy(at, line.before_field.data(), line.before_field.size());
      at = copy_in_chunks(at + line.before_field.size(), name.data(), name.size());
      if (suffixed) at = copy_to(at, field_suffix);
      std::memcpy(at, line.after_field.data(), line.after_field.size());
      used += line_size;
      continue;
    }
    out->used = used;
    put(out, line.before_name);
    put(out, name);
    put(out, line.before_field);
    put(out, name);
    if (suffixed) put(out, field_suffix);
    put(out, line.after_field);
    used = out->used;
  }
  out->used = used;
}

// A write to the temporary file that keeps why it failed, read at once:
// anything the writer does afterwards may overwrite the platform's reason.
struct FileWrite {
  WriteFunction write;
  ReplacementFile* file;
  WriteFailure failure;
};

bool write_recording_failure(void* context, const char* bytes, std::size_t length) {
  auto* file_write = static_cast<FileWrite*>(context);
  clear_write_failure();
  if (file_write->write(file_write->file, bytes, length)) return true;
  file_write->failure = last_write_failure();
  return false;
}

// Tells why `path` could not be written; false, for the caller to return.
bool report_unwritten(const char* path, const std::string& why) {
  report_error("cannot write '" + std::string(path) + "': " + why);
  return false;
}

}  // namespace

bool write_to_stream(void* context, const char* bytes, std::size_t length) {
  return std::fwrite(bytes, 1, length, static_cast<std::FILE*>(context)) == length;
}

TextSink file_sink(std::FILE* out) { return TextSink{write_to_stream, out}; }

bool write_to_replacement(void* context, const char* bytes, std::size_t length) {
  return write_replacement(static_cast<ReplacementFile*>(context), bytes, length);
}

bool write_class_text(const TextSink& sink, const NameList& picture_names, const NameList& sound_names,
                      const std::vector<std::uint32_t>& renamed) {
  const std::size_t size = std::max<std::size_t>(sink.piece_size, 1);
  ClassOutput out{sink, std::unique_ptr<char[]>(new char[size]), size, 0, false};
  put(&out, file_start);
  put_each<picture_field_line>(&out, picture_names);
  put(&out, after_picture_fields);
  // A sound of a picture's name gets a field of its own: the two would clash.
  put_each<sound_field_line>(&out, sound_names, renamed, sound_field_suffix);
  put(&out, load_pic_start);
  put_each<picture_entry_line>(&out, picture_names);
  put(&out, load_snd_start);
  put_each<sound_entry_line>(&out, sound_names, renamed, sound_field_suffix);
  put(&out, file_end);
  flush(&out);
  return !out.failed;
}

bool write_class_file(const char* path, const NameList& picture_names, const NameList& sound_names,
                      const std::vector<std::uint32_t>& renamed, WriteFunction write) {
  std::string why;
  ReplacementFile* const file = begin_replacement(path, &why);
  if (file == nullptr) return report_unwritten(path, why);
  FileWrite file_write{write, file, {}};
  bool written = false;
  try {
    written = write_class_text(TextSink{write_recording_failure, &file_write}, picture_names, sound_names, renamed);
  } catch (...) {
    // Out of memory: no temporary file may outlive the run.
    abandon_replacement(file);
    throw;
  }
  if (!written) {
    abandon_replacement(file);
    return report_unwritten(path, file_write.failure.reason);
  }
  return commit_replacement(file, &why) || report_unwritten(path, why);
}
