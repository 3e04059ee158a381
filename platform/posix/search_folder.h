// The folder a search pattern names, for the parts of the POSIX layer that
// list it again by other means.
#pragma once

#include <string>

// The pattern less its final "*", "." for the pattern "*" alone (a slash
// left before the "*" keeps "/" the root). False when the pattern does not
// end in "*".
bool folder_of_pattern(const char* pattern, std::string* folder);
