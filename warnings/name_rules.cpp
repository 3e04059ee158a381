#include "name_rules.h"

#include <algorithm>

#include "utf8.h"

namespace {

// The ASCII bytes both compilers take, by table, for the loop over the
// bytes of the names the rules check: letters, digits, '_' and '$'.
struct AsciiNameTable {
  bool takes[256];
};

constexpr AsciiNameTable make_ascii_name_table() {
  AsciiNameTable table{};
  for (int c = 0; c < 128; ++c) table.takes[c] = ascii_taken_by_both(static_cast<unsigned char>(c));
  return table;
}

constexpr AsciiNameTable ascii_name_table = make_ascii_name_table();

bool taken_by_both(char byte) { return ascii_name_table.takes[static_cast<unsigned char>(byte)]; }

// The run that holds a code point: from `begin` up to `end`, and its low
// four bits (name_characters.h).
struct CharacterRun {
  std::uint32_t begin;
  std::uint32_t end;
  unsigned flags;
};

CharacterRun run_of(std::uint32_t code_point) {
  const std::uint32_t* runs = name_character_runs;
  const std::uint32_t* runs_end = runs + name_character_run_count;
  const std::uint32_t* after = std::upper_bound(runs, runs_end, (code_point << 4) | 0xFu);
  const std::uint32_t end = after == runs_end ? 0x110000u : *after >> 4;
  if (after == runs) return CharacterRun{0, end, 0};
  return CharacterRun{*(after - 1) >> 4, end, *(after - 1) & 0xFu};
}

unsigned character_flags(std::uint32_t code_point) { return run_of(code_point).flags; }

// The flags of a name's characters, the last run found kept: the letters
// of one name mostly lie in one run, which is then not searched again.
unsigned flags_in_run(CharacterRun* last, std::uint32_t code_point) {
  if (code_point < last->begin || code_point >= last->end) *last = run_of(code_point);
  return last->flags;
}

bool breaks_quotes(std::uint32_t code_point) {
  return code_point == '"' || code_point == '\\' || code_point == '\n' || code_point == '\r';
}

// The check of a name from its first byte outside the table. Out of line:
// inlined, the decoding slows the loop over every byte of every name.
[[gnu::noinline]] NameCheck check_from(std::string_view name, std::size_t first_odd) {
  const std::size_t size = name.size();
  NameCheck found{NameFault::none, size, 0, 0, 0, {size, size}};
  // Where each compiler's run of white space at the end starts, and the
  // first byte that is no text or breaks the quotes, which ends the reading.
  constexpr std::size_t none = static_cast<std::size_t>(-1);
  std::size_t space_from[2] = {none, none};
  NameCheck fatal = found;
  std::size_t end = first_odd;
  bool any_rejected = false;  // by either compiler: else there is nothing to look for below
  CharacterRun last{1, 0, 0};   // none yet
  while (end < size) {
    if (taken_by_both(name[end])) {
      space_from[0] = space_from[1] = none;
      ++end;
      continue;
    }
    const Utf8Char c = utf8_char_at(name, end);
    if (c.length == 0 || breaks_quotes(c.code_point)) {
      fatal = c.length == 0 ? NameCheck{NameFault::not_utf8, end, 1, 0, both_compilers, {size, size}}
                            : NameCheck{NameFault::breaks_quotes, end, 1, c.code_point, both_compilers, {size, size}};
      space_from[0] = space_from[1] = none;
      break;
    }
    const unsigned flags = flags_in_run(&last, c.code_point);
    const unsigned spaces = flags >> 2 & both_compilers;
    any_rejected = any_rejected || (flags & both_compilers) != both_compilers;
    for (unsigned compiler : {flex_compiler, royale_compiler}) {
      std::size_t& from = space_from[compiler_index(compiler)];
      if ((spaces & compiler) == 0) {
        from = none;
      } else if (from == none) {
        from = end;
      }
    }
    end += c.length;
  }
  for (std::size_t k = 0; k < 2; ++k) found.read_length[k] = space_from[k] == none ? size : space_from[k];
  if (!any_rejected) return fatal.fault != NameFault::none ? fatal : found;

  for (std::size_t i = first_odd; i < end;) {
    if (taken_by_both(name[i])) {
      ++i;
      continue;
    }
    const Utf8Char c = utf8_char_at(name, i);
    // Past the end of a compiler's field, its white space is no fault.
    const unsigned past_field =
        (i >= found.read_length[0] ? flex_compiler : 0u) | (i >= found.read_length[1] ? royale_compiler : 0u);
    const unsigned rejecting = both_compilers & ~(flags_in_run(&last, c.code_point) & both_compilers) & ~past_field;
    if (rejecting == both_compilers) {
      return {NameFault::not_in_identifier, i, c.length, c.code_point, rejecting,
              {found.read_length[0], found.read_length[1]}};
    }
    if (rejecting != 0 && found.fault == NameFault::none) {
      found = {NameFault::not_in_identifier, i, c.length, c.code_point, 0,
               {found.read_length[0], found.read_length[1]}};
    }
    found.rejected_by |= rejecting;
    i += c.length;
  }
  return fatal.fault != NameFault::none ? fatal : found;
}

}  // namespace

bool taken_plainly(std::uint32_t code_point) { return character_flags(code_point) == both_compilers; }

unsigned compilers_taking(std::uint32_t code_point) { return character_flags(code_point) & both_compilers; }

unsigned compilers_reading_space(std::uint32_t code_point) { return character_flags(code_point) >> 2 & both_compilers; }

NameCheck check_asset_name(std::string_view name) {
  std::size_t first_odd = 0;
  while (first_odd < name.size() && taken_by_both(name[first_odd])) ++first_odd;  // the common case, without decoding
  if (first_odd < name.size()) return check_from(name, first_odd);
  return NameCheck{NameFault::none, name.size(), 0, 0, 0, {name.size(), name.size()}};
}
