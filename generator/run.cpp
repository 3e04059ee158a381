#include "run.h"

#include <new>
#include <string>
#include <vector>

#include "asset_scan.h"
#include "class_file.h"
#include "diagnostics.h"
#include "echo.h"
#include "name_warnings.h"

namespace {

// Out of memory is one more failure of the run, told in one line: the lists
// are released first, so that the message itself finds room.
ExitStatus out_of_memory(AssetLists* assets, const char* doing) {
  *assets = AssetLists();
  report_error(std::string("out of memory while ") + doing + ", so " + class_file_name + " was left as it was");
  return exit_not_written;
}

}  // namespace

ExitStatus run_as3embed(int argc, char** argv, std::FILE* echo_out) {
  std::vector<const char*> directory_list;
  if (argc < 2) directory_list.push_back("data");
  for (int i = 1; i < argc; ++i) directory_list.push_back(argv[i]);

  ExitStatus status = exit_done;
  AssetLists assets;
  Echo echo = start_echo(echo_out);
  try {
    for (const char* path : directory_list) {
      if (!scan_directory(path, &assets, &echo)) status = exit_incomplete;
    }
    if (!finish_echo(&echo)) status = exit_incomplete;
    report_name_warnings(assets);
  } catch (const std::bad_alloc&) {
    finish_echo(&echo);
    return out_of_memory(&assets, "scanning");
  }

  // A typo in the folder's name must not empty a good class.
  if (assets.directories.empty()) {
    report_error(std::string("no directory could be scanned, so ") + class_file_name + " was left as it was");
    return exit_not_written;
  }
  try {
    if (!write_class_file(class_file_name, assets.picture_names, assets.sound_names)) {
      status = exit_not_written;
    }
  } catch (const std::bad_alloc&) {
    return out_of_memory(&assets, "writing");
  }
  return status;
}
