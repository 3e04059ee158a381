#include "ntfs_fold.h"

#include "ascii_case.h"
#include "upcase_table.h"

std::size_t write_folded_form(const char* name, std::size_t length, std::size_t wanted, unsigned char* form) {
  std::size_t size = 0;
  UnitReader reader{name, length};
  while (size < wanted) {
    // A byte of ASCII is a unit whose upper case the table gives as a-z
    // made A-Z: no decoding, no table, for the ASCII in most names.
    if (reader.pending == 0 && reader.at < length) {
      const unsigned char byte = static_cast<unsigned char>(name[reader.at]);
      if (byte != 0 && byte < 0x80) {
        form[size++] = static_cast<unsigned char>(ascii_upper(static_cast<char>(byte)));
        ++reader.at;
        continue;
      }
    }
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
