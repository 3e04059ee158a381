#include "run.h"

#include <algorithm>
#include <vector>

#include "asset_scan.h"
#include "class_file.h"
#include "echo.h"
#include "exit_status.h"
#include "name_warnings.h"

int run_as3embed(int argc, char** argv, std::FILE* echo_out) {
  std::vector<const char*> directory_list;
  if (argc < 2) directory_list.push_back("data");
  for (int i = 1; i < argc; ++i) directory_list.push_back(argv[i]);

  int status = exit_done;
  AssetLists assets;
  Echo echo = start_echo(echo_out);
  for (const char* path : directory_list) {
    if (!scan_directory(path, &assets, &echo)) status = exit_incomplete;
  }
  if (!finish_echo(&echo)) status = exit_incomplete;
  report_name_warnings(assets);

  if (!write_class_file(class_file_name, assets.picture_names, assets.sound_names)) {
    status = std::max<int>(status, exit_not_written);
  }
  return status;
}
