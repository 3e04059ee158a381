#include <csignal>

#include "diagnostics.h"
#include "system.h"

void prepare_process() {
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
}

// The stream's reasons are errno values on POSIX.
std::string system_error_text(unsigned long code) { return errno_text(static_cast<int>(code)); }
