// The class file: xData.as, the ActionScript 3 class that embeds every
// picture and sound and fills a Dictionary with them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "asset_scan.h"
#include "field_names.h"

// The name of the class file, in the current working directory.
constexpr const char* class_file_name = "xData.as";

// The class text is gathered into pieces of this size, few writes for even
// the largest class.
constexpr std::size_t class_write_size = 1 << 16;

// Where the class text goes: `write` is called with `context` for each
// piece of at most `piece_size` bytes, in order, and returns false when it
// could not keep one, the platform's reason left as a failed C library write
// leaves it (see last_write_failure). A seam, so that tests can fail any one
// write on cue.
using WriteFunction = bool (*)(void* context, const char* bytes, std::size_t length);
struct TextSink {
  WriteFunction write;
  void* context;
  std::size_t piece_size = class_write_size;
};

// The write function over a std::FILE*, which `context` must be.
bool write_to_stream(void* context, const char* bytes, std::size_t length);

// A sink that writes to a C stream.
TextSink file_sink(std::FILE* out);

// The write function over a replacement in progress (replace_file.h), which
// `context` must be: the class file's own.
bool write_to_replacement(void* context, const char* bytes, std::size_t length);

// Writes the whole class text to `sink`, from templates in which each "%s"
// stands for the asset name: names are arguments, never part of a template.
// The sounds `renamed` lists (by index in order: those named like a
// picture, as report_name_warnings gives them) have the field
// embed_NAME$mp3. Returns false at the first write that fails, and writes
// nothing after it.
bool write_class_text(const TextSink& sink, const NameList& picture_names, const NameList& sound_names,
                      const std::vector<std::uint32_t>& renamed);

// Replaces `path` with the class text, all or nothing: on any failure the
// previous file stays as it was, the failure is reported and false returned.
// Every piece goes to the temporary file through `write`, called with the
// replacement in progress. Out of memory reaches the caller as
// std::bad_alloc, with the temporary file removed and the previous file as
// it was.
bool write_class_file(const char* path, const NameList& picture_names, const NameList& sound_names,
                      const std::vector<std::uint32_t>& renamed, WriteFunction write = write_to_replacement);
