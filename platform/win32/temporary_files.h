// The temporary files of a replacement on Windows: their names, and the
// removal of those that runs ended before their end left behind.
#pragma once

#include <cstdint>
#include <string>

// `target` + "." + the process id + "-" + 16 hexadecimal digits of `bits`
// (random) + ".tmp".
std::string temporary_name(const std::string& target, unsigned long process_id, std::uint64_t bits);

// Removes, from the folder of `target`, every file named as temporary_name
// names them whose process is no longer running and which Windows lets be
// deleted: a live run's file is open without delete sharing while it is
// written, and its process id is taken while it is moved into place.
void remove_stale_temporaries(const std::string& target);
