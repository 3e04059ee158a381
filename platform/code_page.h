// The code the directory search gives names in. With the program's manifest
// Windows gives them in UTF-8, as POSIX systems hold them; a Windows that
// ignores the manifest gives them in its ANSI code page, where a name outside
// ASCII can come back changed (α as "a", 日本 as "??").
#pragma once

#include <string>
#include <vector>

// The ANSI code page the names come in, or 0 when they come in UTF-8 (always
// 0 on POSIX).
unsigned names_code_page();

// Lists the directory of a search pattern (as the directory stream makes it)
// again, by the names the file system holds, and gives each name that is not
// plain ASCII in the form the directory search gives it, in `*names`.
// Returns false when the listing cannot be made.
bool list_names_outside_ascii(const char* pattern, std::vector<std::string>* names);

// Lists the directory of a search pattern again, by the names the file
// system holds, and gives in `*names` each name whose form in the code the
// names come in needs more bytes than the search's record holds (NTFS
// allows 255 UTF-16 units, up to 765 bytes of UTF-8, where the record holds
// 259), in that form. Returns false when the listing cannot be made.
bool list_names_too_long(const char* pattern, std::vector<std::string>* names);
