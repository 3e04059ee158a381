// The class file: xData.as, the ActionScript 3 class that embeds every
// picture and sound and fills a Dictionary with them.
#pragma once

#include <cstddef>
#include <cstdio>

#include "asset_scan.h"

// The name of the class file, in the current working directory.
constexpr const char* class_file_name = "xData.as";

// The class text is gathered into pieces of this size, few writes for even
// the largest class.
constexpr std::size_t class_write_size = 1 << 16;

// Where the class text goes: `write` takes it in pieces of at most
// class_write_size bytes, in order, and returns false when it could not keep
// a piece.
struct TextSink {
  bool (*write)(void* context, const char* text, std::size_t length);
  void* context;
};

// A sink that writes to a C stream.
TextSink file_sink(std::FILE* out);

// Writes the whole class text to `sink`, from templates in which each "%s"
// stands for the asset name: names are arguments, never part of a template.
// Returns false at the first write that fails, and writes nothing after it.
bool write_class_text(const TextSink& sink, const NameList& picture_names, const NameList& sound_names);

// Replaces `path` with the class text, all or nothing: on any failure the
// previous file stays as it was, the failure is reported and false returned.
bool write_class_file(const char* path, const NameList& picture_names, const NameList& sound_names);
