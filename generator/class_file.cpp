#include "class_file.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "chunk_copy.h"
#include "diagnostics.h"
#include "replace_file.h"
#include "system.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// The quick copy of a line moves 16-byte chunks: the pieces of its
// template, padded to whole chunks when compiling, and a name of two or
// four chunks, read once for both its places. Each chunk may reach past what it holds, up to
// `line_slack` bytes past the line's end, which the next store overwrites
// or the buffer's room leaves unused.
constexpr std::size_t chunk_size = copy_chunk;
constexpr std::size_t short_name_most = 2 * chunk_size;  // most names
constexpr std::size_t quick_name_most = 4 * chunk_size;  // most names outside ASCII
constexpr std::size_t line_slack = quick_name_most;

struct Chunk {
  char bytes[chunk_size];
};

Chunk load_chunk(const char* from) {
  Chunk chunk;
  std::memcpy(chunk.bytes, from, chunk_size);
  return chunk;
}

char* store_chunk(char* at, const Chunk& chunk) {
  std::memcpy(at, chunk.bytes, chunk_size);
  return at + chunk_size;
}

constexpr std::size_t chunks_for(std::size_t size) { return (size + chunk_size - 1) / chunk_size; }

template <std::size_t Chunks>
struct ChunkedText {
  char bytes[Chunks * chunk_size];
  std::size_t size;
};

template <std::size_t Chunks>
constexpr ChunkedText<Chunks> chunked(std::string_view text) {
  ChunkedText<Chunks> chunks{};
  for (std::size_t i = 0; i < text.size(); ++i) chunks.bytes[i] = text[i];
  chunks.size = text.size();
  return chunks;
}

// Stores the piece's chunks at `at`; returns the end of its text.
template <std::size_t Chunks>
char* put_chunked(char* at, const ChunkedText<Chunks>& piece) {
  for (std::size_t i = 0; i < Chunks; ++i) std::memcpy(at + i * chunk_size, piece.bytes + i * chunk_size, chunk_size);
  return at + piece.size;
}

// A piece's chunks read once before a run of lines. Where SSE2 is there,
// each is held in a register across the run: the compiler would otherwise
// load every chunk from the constant again for each line.
template <std::size_t Chunks>
struct HeldText {
  Chunk chunks[Chunks];
  std::size_t size;
};

template <std::size_t Chunks>
[[gnu::always_inline]] inline HeldText<Chunks> held(const ChunkedText<Chunks>& piece) {
  HeldText<Chunks> text;
  for (std::size_t i = 0; i < Chunks; ++i) {
    text.chunks[i] = load_chunk(piece.bytes + i * chunk_size);
#if defined(__SSE2__) && defined(__GNUC__)
    __m128i word;
    std::memcpy(&word, text.chunks[i].bytes, chunk_size);
    asm("" : "+x"(word));
    std::memcpy(text.chunks[i].bytes, &word, chunk_size);
#endif
  }
  text.size = piece.size;
  return text;
}

template <std::size_t Chunks>
char* put_chunked(char* at, const HeldText<Chunks>& piece) {
  for (std::size_t i = 0; i < Chunks; ++i) store_chunk(at + i * chunk_size, piece.chunks[i]);
  return at + piece.size;
}

// Stores `first`, the name of `size` bytes read as `Chunks` chunks, `second`
// and the name again; returns the end of the second name.
template <std::size_t Chunks, typename First, typename Second>
[[gnu::always_inline]] inline char* put_name_twice(char* at, const char* name, std::size_t size, const First& first, const Second& second) {
  Chunk chunks[Chunks];
  for (std::size_t i = 0; i < Chunks; ++i) chunks[i] = load_chunk(name + i * chunk_size);
  at = put_chunked(at, first);
  for (std::size_t i = 0; i < Chunks; ++i) store_chunk(at + i * chunk_size, chunks[i]);
  at = put_chunked(at + size, second);
  for (std::size_t i = 0; i < Chunks; ++i) store_chunk(at + i * chunk_size, chunks[i]);
  return at + size;
}

// The line of one name the slow way, a piece at a time across pieces.
[[gnu::noinline]] void put_line(ClassOutput* out, const LineTemplate& line, std::string_view name,
                                std::string_view field_suffix) {
  put(out, line.before_name);
  put(out, name);
  put(out, line.before_field);
  put(out, name);
  if (!field_suffix.empty()) put(out, field_suffix);
  put(out, line.after_field);
}

// Writes `line` once per name, with the name in place of both marks. The
// names at the indices `renamed` lists (in order) get `field_suffix` after
// the field's mark. This runs for every line of the class: a name of up to
// `quick_name_most` bytes with as many of the list's bytes after it, in a
// buffer with room for its longest line and the slack, is copied in by
// chunks of sizes known when compiling (`line` is a template parameter for
// that), with no check per piece. The lists and the buffer are read into
// locals once: a store through char* could otherwise be taken to change them.
template <const LineTemplate& line>
void put_each(ClassOutput* out, const NameList& names, const std::vector<std::uint32_t>& renamed = {},
              std::string_view field_suffix = {}) {
  static constexpr auto before_name = chunked<chunks_for(line.before_name.size())>(line.before_name);
  static constexpr auto before_field = chunked<chunks_for(line.before_field.size())>(line.before_field);
  static constexpr auto after_field = chunked<chunks_for(line.after_field.size())>(line.after_field);
  const std::size_t count = name_count(names);
  const std::uint32_t* const ends = names.ends.items;
  // A list of empty names has no buffer; a name must still point somewhere.
  const char* const bytes = names.bytes.items != nullptr ? names.bytes.items : "";
  char* const buffer = out->buffer.get();
  const std::size_t most_quick_line = before_name.size + before_field.size + after_field.size +
                                      2 * quick_name_most + field_suffix.size() + line_slack;
  // A quick line may start at or before this offset of the buffer.
  const std::size_t quick_room = out->size >= most_quick_line ? out->size - most_quick_line : 0;
  // Only the names before this one have `short_name_most` of the list's
  // bytes from their start; none is quick in a buffer too small.
  const std::size_t quick_count =
      names.bytes.count < short_name_most || out->size < most_quick_line
          ? 0
          : static_cast<std::size_t>(
                std::lower_bound(ends, ends + count, names.bytes.count - short_name_most + 1) - ends);
  const std::uint32_t* next_renamed = renamed.data();
  const std::uint32_t* const renamed_end = next_renamed + renamed.size();
  // The index of the next renamed name, or `count` for none.
  std::size_t renamed_at = next_renamed != renamed_end ? *next_renamed : count;
  std::size_t start = 0;
  for (std::size_t n = 0; n < count;) {
    // As many quick lines as the buffer surely has room for, each checked
    // for its name's size alone.
    const std::size_t batch_start = n;
    std::size_t quick_end = n;
    if (n < quick_count && out->used <= quick_room) {
      quick_end = std::min(quick_count, n + (quick_room - out->used) / most_quick_line + 1);
    }
    char* at = buffer + out->used;
    // The quick line of name `n`, or none for a name too long for it (or
    // too near the list's end); `start` moves past a name put.
    const auto put_quick = [&](std::size_t n_at) -> char* {
      const std::size_t end = ends[n_at];
      const std::size_t name_size = end - start;
      const char* const name = bytes + start;
      char* next;
      if (name_size <= short_name_most) {
        next = put_name_twice<short_name_most / chunk_size>(at, name, name_size, before_name, before_field);
      } else if (name_size <= quick_name_most && start + quick_name_most <= names.bytes.count) {
        next = put_name_twice<quick_name_most / chunk_size>(at, name, name_size, before_name, before_field);
      } else {
        return nullptr;
      }
      start = end;
      return next;
    };
    for (;;) {
      // Up to the next renamed name, the lines need no look at the list of
      // them. Short names alone in this loop: its template chunks then stay
      // in registers across it.
      const std::size_t plain_end = std::min(quick_end, renamed_at);
      if (n < plain_end) {
        const auto held_before_name = held(before_name);
        const auto held_before_field = held(before_field);
        const auto held_after_field = held(after_field);
        // Two lines a turn: one look for the run's end serves both.
#pragma GCC unroll 2
        for (; n < plain_end; ++n) {
          const std::size_t end = ends[n];
          const std::size_t name_size = end - start;
          if (name_size > short_name_most) break;
          at = put_chunked(put_name_twice<short_name_most / chunk_size>(at, bytes + start, name_size,
                                                                        held_before_name, held_before_field),
                           held_after_field);
          start = end;
        }
      }
      if (n != plain_end) {
        char* const next = put_quick(n);
        if (next == nullptr) break;
        at = put_chunked(next, after_field);
        ++n;
        continue;
      }
      if (n == quick_end) break;
      char* const next = put_quick(n);
      if (next == nullptr) break;
      at = put_chunked(copy_to(next, field_suffix), after_field);
      ++next_renamed;
      renamed_at = next_renamed != renamed_end ? *next_renamed : count;
      ++n;
    }
    out->used = static_cast<std::size_t>(at - buffer);
    if (n == count) break;
    if (n == quick_end && n > batch_start) continue;
    // A name too long for the quick copy, near the list's end, or at the buffer's end.
    const std::size_t end = ends[n];
    const std::string_view name(bytes + start, end - start);
    start = end;
    std::string_view suffix;
    if (n == renamed_at) {
      suffix = field_suffix;
      ++next_renamed;
      renamed_at = next_renamed != renamed_end ? *next_renamed : count;
    }
    put_line(out, line, name, suffix);
    ++n;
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
