// The class file: xData.as, the ActionScript 3 class that embeds every
// picture and sound and fills a Dictionary with them.
#pragma once

#include <cstddef>
#include <cstdio>

#include "asset_scan.h"

// The name of the class file, in the current working directory.
constexpr const char* class_file_name = "xData.as";

// Where the class text goes, piece by piece: `write` is called with
// `context` for every piece in order and returns false, errno telling why,
// when the piece could not be written. A seam, so that tests can fail any
// one write on cue.
using WriteFunction = bool (*)(void* context, const char* bytes, std::size_t length);
struct TextSink {
  WriteFunction write;
  void* context;
};

// The write function over a std::FILE*, which `context` must be.
bool write_to_stream(void* context, const char* bytes, std::size_t length);

// Writes the whole class text to `out`. Names are written as bytes, never
// as part of a format. Returns false at the first failed write and makes
// no write after it.
bool write_class_text(const TextSink& out, const NameList& picture_names, const NameList& sound_names);
bool write_class_text(std::FILE* out, const NameList& picture_names, const NameList& sound_names);

// Replaces `path` with the class text, all or nothing: on any failure the
// previous file stays as it was, the failure is reported and false returned.
// Every piece goes to the temporary file through `write`.
bool write_class_file(const char* path, const NameList& picture_names, const NameList& sound_names,
                      WriteFunction write = write_to_stream);
