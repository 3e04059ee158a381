#include "code_page_warnings.h"

#include <string>
#include <vector>

#include "asset_endings.h"
#include "code_page.h"
#include "diagnostics.h"
#include "directory_stream.h"
#include "name_warnings.h"

// The true names come from a second listing, for these warnings alone: the
// echo and xData.as keep the names as the directory search gave them.
void warn_about_code_page(const char* path) {
  const unsigned code_page = names_code_page();
  char pattern[MAX_PATH + 3];
  if (code_page == 0 || !make_search_pattern(path, pattern)) return;
  std::vector<std::string> names;
  if (!list_names_outside_ascii(pattern, &names)) return;
  for (const std::string& name : names) {
    if (!is_asset(entry_kind(name))) continue;
    report_warning(printable(entry_path(path, name)),
                   "Windows gave this name in code page " + std::to_string(code_page) +
                       ", which cannot hold it as it is named, so xData.as will not compile or may embed "
                       "another file; rename the file using only ASCII letters, digits and '_'");
  }
}
