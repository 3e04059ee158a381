#include "ntfs_fold.h"

#include "upcase_table.h"

std::size_t write_folded_form(const char* name, std::size_t length, std::size_t wanted, unsigned char* form) {
  std::size_t size = 0;
  UnitReader reader{name, length};
  while (size < wanted) {
    std::uint16_t unit = upcase_unit(next_unit(&reader));
    if (unit == 0) break;
    if (unit < 0x80) {
      form[size++] = static_cast<unsigned char>(unit);
    } else if (unit < 0x800) {
      form[size++] = static_cast<unsigned char>(0xC0 | unit >> 6);
      form[size++] = static_cast<unsigned char>(0x80 | (unit & 0x3F));
    } else {
      form[size++] = static_cast<unsigned char>(0xE0 | unit >> 12);
      form[size++] = static_cast<unsigned char>(0x80 | (unit >> 6 & 0x3F));
      form[size++] = static_cast<unsigned char>(0x80 | (unit & 0x3F));
    }
  }
  return size;
}
