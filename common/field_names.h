// How the class names the field of an asset: embed_NAME, but embed_NAME$mp3
// for a sound whose asset name is also a picture's, since the two would
// clash. '$' is legal in identifiers and rare in file names.
#pragma once

constexpr const char* field_prefix = "embed_";
constexpr const char* sound_field_suffix = "$mp3";
