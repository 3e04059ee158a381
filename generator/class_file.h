// The class file: xData.as, the ActionScript 3 class that embeds every
// picture and sound and fills a Dictionary with them.
#pragma once

#include <cstdio>

#include "asset_scan.h"

// The name of the class file, in the current working directory.
constexpr const char* class_file_name = "xData.as";

// Writes the whole class text to `out`. Names are arguments of the formatted
// writes, never part of a format. Returns false at the first failed write.
bool write_class_text(std::FILE* out, const NameList& picture_names, const NameList& sound_names);

// Replaces `path` with the class text, all or nothing: on any failure the
// previous file stays as it was, the failure is reported and false returned.
bool write_class_file(const char* path, const NameList& picture_names, const NameList& sound_names);
