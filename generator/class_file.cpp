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
const char* const picture_field = "   [Embed(source = \"data/%s.png\")] private static var embed_%s:Class; \n";
const char* const after_picture_fields = "\n";
const char* const sound_field = "   [Embed(source = \"data/%s.mp3\")] private static var embed_%s:Class; \n";
const char* const load_pic_start =
    "\n"
    "  public static function loadPic(dict:Dictionary):void { \n";
const char* const picture_entry = "   dict[\"%s\"] = (new embed_%s).bitmapData; \n";
const char* const load_snd_start =
    "  }//loadpic \n\n"
    "  public static function loadSnd(dict:Dictionary):void { \n";
const char* const sound_entry = "   dict[\"%s\"] = (new embed_%s) as Sound; \n";
const char* const file_end =
    "  }//loadsnd \n\n"
    "\n }//classend \n"
    "}//package \n";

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

// The literal text of `format` between its "%s" marks.
std::vector<std::string_view> pieces_of(const char* format) {
  std::vector<std::string_view> pieces;
  std::string_view rest(format);
  for (std::size_t mark; (mark = rest.find("%s")) != std::string_view::npos; rest.remove_prefix(mark + 2)) {
    pieces.push_back(rest.substr(0, mark));
  }
  pieces.push_back(rest);
  return pieces;
}

char* copy_to(char* at, std::string_view text) {
  std::memcpy(at, text.data(), text.size());
  return at + text.size();
}

// Writes `format` once per name, with the name in place of every "%s". The
// names at the indices `renamed` lists (in order) get `field_suffix` after
// their last "%s", which is the field's. A line that fits in the buffer is
// copied in without a check per piece: this runs for every line of the class.
void put_each(ClassOutput* out, const char* format, const NameList& names,
              const std::vector<std::uint32_t>& renamed = {}, std::string_view field_suffix = {}) {
  const std::vector<std::string_view> pieces = pieces_of(format);
  std::size_t literal_size = 0;
  for (std::string_view piece : pieces) literal_size += piece.size();
  const std::size_t marks = pieces.size() - 1;
  auto next_renamed = renamed.begin();
  for (std::size_t n = 0; n < name_count(names); ++n) {
    const std::string_view name = name_at(names, n);
    const bool suffixed = next_renamed != renamed.end() && *next_renamed == n;
    if (suffixed) ++next_renamed;
    const std::size_t line_size = literal_size + marks * name.size();
    if (!suffixed && line_size <= out->size - out->used) {
      char* at = copy_to(out->buffer.get() + out->used, pieces[0]);
      for (std::size_t i = 1; i < pieces.size(); ++i) at = copy_to(copy_to(at, name), pieces[i]);
      out->used += line_size;
      continue;
    }
    put(out, pieces[0]);
    for (std::size_t i = 1; i < pieces.size(); ++i) {
      put(out, name);
      if (suffixed && i + 1 == pieces.size()) put(out, field_suffix);
      put(out, pieces[i]);
    }
  }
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
  put_each(&out, picture_field, picture_names);
  put(&out, after_picture_fields);
  // A sound of a picture's name gets a field of its own: the two would clash.
  put_each(&out, sound_field, sound_names, renamed, sound_field_suffix);
  put(&out, load_pic_start);
  put_each(&out, picture_entry, picture_names);
  put(&out, load_snd_start);
  put_each(&out, sound_entry, sound_names, renamed, sound_field_suffix);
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
