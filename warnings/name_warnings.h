// Warnings about asset names that would break the Flash build. They change
// nothing that is written: the echo and xData.as stay exact.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "asset_lists.h"

// Prints one warning per problem on standard error, nothing when every name
// is fine: names that the compiler does not take, fields declared twice,
// file names equal but for case, ".PNG"-like endings, and assets found
// outside data/. Per directory in the order scanned (a directory named again
// is not gone through again, even spelt another way), then the clashes.
// Returns the sounds, by index in order, whose name is also a picture's:
// the class gives them the field embed_NAME$mp3, so that the two do not
// clash.
std::vector<std::uint32_t> report_name_warnings(const AssetLists& assets);

// The path of entry `name` as found in directory `directory` (as given).
std::string entry_path(std::string_view directory, std::string_view name);

// `directory` less its leading "./" and trailing separators, "" for "." and
// "./": "./data/" is "data". '/' is a separator, and on Windows '\\' too.
std::string_view plain_directory(std::string_view directory);

// Whether `directory` is data/, where the class embeds from.
bool is_data_directory(std::string_view directory);
