// Writes the upper-case table to standard output as 65536
// little-endian 16-bit units, the form of an NTFS volume's $UpCase, for
// ntfs_order.py to compare.
#include <cstdio>

#include "upcase_table.h"

int main() {
  for (unsigned unit = 0; unit < 0x10000; ++unit) {
    unsigned upper = upcase_unit(static_cast<std::uint16_t>(unit));
    std::putchar(static_cast<int>(upper & 0xFF));
    std::putchar(static_cast<int>(upper >> 8));
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}
