#include "run.h"

#include <cstdint>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "asset_scan.h"
#include "class_file.h"
#include "diagnostics.h"
#include "echo.h"
#include "name_warnings.h"

namespace {

// Out of memory is one more failure of the run, told in one line: the lists,
// and the echo's piece once written, are released first, so that the message
// itself finds room. Should memory still run out, the line goes out as made
// here, with nothing allocated.
ExitStatus out_of_memory(AssetLists* assets, Echo* echo, const char* doing) noexcept {
  *assets = AssetLists();
  char line[128];
  std::snprintf(line, sizeof line, "out of memory while %s, so %s was left as it was", doing, class_file_name);
  try {
    finish_echo(echo);
  } catch (const std::bad_alloc&) {
    // What is left of the echo is lost; the line below still tells why.
  }
  echo->piece.reset();
  try {
    report_error(line);
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "as3embed: %s\n", line);
    std::fflush(stderr);
  }
  return exit_not_written;
}

}  // namespace

ExitStatus run_as3embed(int argc, char** argv, std::FILE* echo_out) {
  ExitStatus status = exit_done;
  AssetLists assets;
  Echo echo = start_echo(echo_out);
  const char* doing = "scanning";
  try {
    std::vector<const char*> directory_list;
    if (argc < 2) directory_list.push_back("data");
    for (int i = 1; i < argc; ++i) directory_list.push_back(argv[i]);

    for (const char* path : directory_list) {
      if (!scan_directory(path, &assets, &echo)) status = exit_incomplete;
    }
    if (!finish_echo(&echo)) status = exit_incomplete;
    const std::vector<std::uint32_t> renamed = report_name_warnings(assets);

    // A typo in the folder's name must not empty a good class.
    if (assets.directories.empty()) {
      report_error(std::string("no directory could be scanned, so ") + class_file_name + " was left as it was");
      return exit_not_written;
    }
    doing = "writing";
    if (!write_class_file(class_file_name, assets.picture_names, assets.sound_names, renamed)) {
      status = exit_not_written;
    }
    return status;
  } catch (const std::bad_alloc&) {
    return out_of_memory(&assets, &echo, doing);
  }
}
