#include "name_rules.h"

#include <algorithm>

#include "utf8.h"

namespace {

// The ASCII bytes both compilers take, by table, for the loop over every
// byte of every name: letters, digits, '_' and '$'.
struct AsciiNameTable {
  bool takes[256];
};

constexpr AsciiNameTable make_ascii_name_table() {
  AsciiNameTable table{};
  for (int c = 0; c < 128; ++c) {
    table.takes[c] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$';
  }
  return table;
}

constexpr AsciiNameTable ascii_name_table = make_ascii_name_table();

// Out of line: inlined, the decoding slows the loop over every byte of
// every name (a fifth more instructions for names in ASCII).
[[gnu::noinline]] Utf8Char char_outside_table(std::string_view name, std::size_t offset) {
  return utf8_char_at(name, offset);
}

}  // namespace

unsigned compilers_taking(std::uint32_t code_point) {
  const std::uint32_t* runs = name_character_runs;
  const std::uint32_t* after =
      std::upper_bound(runs, runs + name_character_run_count, (code_point << 2) | both_compilers);
  return after == runs ? 0 : *(after - 1) & both_compilers;
}

NameCheck check_asset_name(std::string_view name) {
  NameCheck found{NameFault::none, name.size(), 0, 0, 0};
  for (std::size_t i = 0; i < name.size();) {
    if (ascii_name_table.takes[static_cast<unsigned char>(name[i])]) {
      ++i;  // the common case, without decoding
      continue;
    }
    const Utf8Char c = char_outside_table(name, i);
    if (c.length == 0) return {NameFault::not_utf8, i, 1, 0, both_compilers};
    if (c.code_point == '"' || c.code_point == '\\' || c.code_point == '\n' || c.code_point == '\r') {
      return {NameFault::breaks_quotes, i, 1, c.code_point, both_compilers};
    }
    const unsigned rejecting = both_compilers & ~compilers_taking(c.code_point);
    if (rejecting == both_compilers) return {NameFault::not_in_identifier, i, c.length, c.code_point, rejecting};
    if (rejecting != 0 && found.fault == NameFault::none) {
      found = {NameFault::not_in_identifier, i, c.length, c.code_point, 0};
    }
    found.rejected_by |= rejecting;
    i += c.length;
  }
  return found;
}
