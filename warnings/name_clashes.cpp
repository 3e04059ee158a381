#include "name_clashes.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>

#include "ascii_case.h"
#include "byte_words.h"
#include "field_names.h"
#include "name_rules.h"
#include "ntfs_fold.h"
#include "upcase_table.h"

namespace {

constexpr std::uint64_t high_bits = 0x8080808080808080u;

// The bytes of `text` from `offset`, eight at most (zeros after the end).
std::uint64_t word_at(std::string_view text, std::size_t offset) {
  const std::size_t left = text.size() - offset;
  if (left >= 8) return load_little_endian_word(text.data() + offset);
  std::uint64_t word = 0;
  for (std::size_t i = 0; i < left; ++i) word |= std::uint64_t{static_cast<unsigned char>(text[offset + i])} << (8 * i);
  return word;
}

bool is_ascii(std::string_view text) {
  std::uint64_t seen = 0;
  for (std::size_t offset = 0; offset < text.size(); offset += 8) seen |= word_at(text, offset);
  return (seen & high_bits) == 0;
}

// A name outside ASCII as one NTFS folder files it (see ntfs_fold.h), in
// `room` when it fits there (a listed name always does), else in `*spare`.
constexpr std::size_t form_room = 3 * 256 + 3;

std::string_view ntfs_folded(std::string_view name, unsigned char (&room)[form_room], std::string* spare) {
  unsigned char* form = room;
  const std::size_t most = 3 * name.size() + 3;
  if (most > form_room) {
    spare->assign(most, '\0');
    form = reinterpret_cast<unsigned char*>(&(*spare)[0]);
  }
  const std::size_t size = write_folded_form(name.data(), name.size(), most, form);
  return std::string_view(reinterpret_cast<const char*>(form), size);
}

// Whether NTFS takes the two names for one file. Names equal but for the
// case of a-z are: their other bytes are the same characters.
bool equal_folded(std::string_view a, std::string_view b) {
  if (a.size() == b.size()) {
    std::size_t offset = 0;
    while (offset < a.size() && ascii_upper_word(word_at(a, offset)) == ascii_upper_word(word_at(b, offset))) {
      offset += 8;
    }
    if (offset >= a.size()) return true;
  }
  if (is_ascii(a) && is_ascii(b)) return false;
  unsigned char a_room[form_room], b_room[form_room];
  std::string a_spare, b_spare;
  return ntfs_folded(a, a_room, &a_spare) == ntfs_folded(b, b_room, &b_spare);
}

// The hash reads each byte less its 0x20 bit: a-z as A-Z, as NTFS does, and
// a few more bytes alike, which costs a rare needless comparison.
std::uint64_t mixed(std::uint64_t hash, std::uint64_t word) {
  hash = (hash ^ (word & ~std::uint64_t{0x2020202020202020u})) * 0x9E3779B97F4A7C15u;
  return hash ^ hash >> 32;
}

// The hash of a name's folded form `form`, eight bytes at a time (zeros
// after its end), alike for names equal_folded takes as one. Where the hash
// reads it, the form of a name in ASCII is the name itself.
std::uint64_t form_hash(std::string_view form) {
  std::uint64_t hash = form.size();
  for (std::size_t offset = 0; offset < form.size(); offset += 8) hash = mixed(hash, word_at(form, offset));
  return hash;
}

// Four bytes from `bytes`, the first in the low bits.
std::uint32_t load_four(const unsigned char* bytes) {
  std::uint32_t four;
  std::memcpy(&four, bytes, 4);
  return little_endian_machine ? four : __builtin_bswap32(four);
}

void store_four(unsigned char* bytes, std::uint32_t four) {
  if (!little_endian_machine) four = __builtin_bswap32(four);
  std::memcpy(bytes, &four, 4);
}

// Adds to `ids`, in order, the ids (from `first_id`) of the names of `list`
// that hold a byte below 0x80 that a compiler may not take. The bytes of
// the list are read eight at a time, and only a block that holds such a
// byte is looked into name by name: in most folders none does.
void add_names_with_untaken_bytes(const NameList& list, std::uint32_t first_id, std::vector<std::uint32_t>* ids) {
  const char* const bytes = list.bytes.items;
  const std::size_t size = list.bytes.count;
  const std::uint32_t* const ends = list.ends.items;
  const std::size_t count = list.ends.count;
  const auto untaken = [](unsigned char byte) { return byte < 0x80 && !ascii_taken_by_both(byte); };
  constexpr std::size_t block = 256;
  std::size_t next = 0;  // the first name not looked into yet
  for (std::size_t begin = 0; begin < size; begin += block) {
    const std::size_t end = std::min(size, begin + block);
    std::uint64_t taken = high_bits;
    std::size_t at = begin;
    for (; end - at >= 8; at += 8) taken &= ascii_bytes_taken_by_both(load_little_endian_word(bytes + at));
    bool found = taken != high_bits;
    for (; at < end; ++at) found = found || untaken(static_cast<unsigned char>(bytes[at]));
    if (!found) continue;
    // Each name not looked into yet that has bytes in the block, whole.
    next = static_cast<std::size_t>(std::upper_bound(ends + next, ends + count, begin) - ends);
    for (; next < count && (next == 0 ? 0 : ends[next - 1]) < end; ++next) {
      const char* const name_end = bytes + ends[next];
      if (std::any_of(bytes + (next == 0 ? 0 : ends[next - 1]), name_end,
                      [&](char byte) { return untaken(static_cast<unsigned char>(byte)); })) {
        ids->push_back(first_id + static_cast<std::uint32_t>(next));
      }
    }
  }
}

// What the pass over every name keeps of a character outside ASCII, by its
// first two or three bytes.
struct CharacterFacts {
  std::uint32_t bytes;  // the first in the low bits; 0 for no character
  std::uint32_t upper;  // the bytes of its upper case where as many, else its own
  unsigned char length;
  unsigned char flags;  // the reasons below
};

// Why a character takes more than its bytes: a name that holds it is to be
// checked (NameSurvey::names_to_check), its folded form to be made whole
// (past U+FFFF, where the form holds two units, and where the upper case
// takes more or fewer bytes), or patched with the upper case (which the
// hash does not read alike: it does for a change of 0x20 bits alone, as from
// U+00E9 to U+00C9).
constexpr unsigned char to_check = 1;
constexpr unsigned char whole_form = 2;
constexpr unsigned char patched = 4;

// The characters met so far, by a few bits of their bytes, each in one of
// two slots: a folder's names mostly hold the same few letters, each then
// decoded and looked up once.
struct CharacterCache {
  static constexpr std::uint32_t size = 256;
  CharacterFacts slots[size];
};

// The facts of the character at `at` of `name`, which starts with `bytes`,
// found and kept in `*slot` for one of two or three bytes, in `*other` for
// the rest (past U+FFFF, and bytes that are not UTF-8).
[[gnu::noinline]] const CharacterFacts* found_character_facts(std::string_view name, std::size_t at,
                                                              std::uint32_t bytes, CharacterFacts* slot,
                                                              CharacterFacts* other) {
  const Utf8Char c = utf8_char_at(name, at);
  if (c.length == 0 || c.length == 4) {
    const bool plain = c.length != 0 && taken_plainly(c.code_point);
    *other = CharacterFacts{bytes, bytes, static_cast<unsigned char>(c.length),
                            static_cast<unsigned char>(whole_form | (plain ? 0 : to_check))};
    return other;
  }
  const std::uint16_t unit = upcase_unit(static_cast<std::uint16_t>(c.code_point));
  const std::uint32_t upper = folded_unit_bytes(unit);
  unsigned flags = taken_plainly(c.code_point) ? 0 : to_check;
  if (folded_unit_length(unit) != c.length) {
    flags |= whole_form;
  } else if (((upper ^ bytes) & ~0x20202020u) != 0) {
    flags |= patched;
  }
  *slot = CharacterFacts{bytes, (flags & whole_form) != 0 ? bytes : upper, static_cast<unsigned char>(c.length),
                         static_cast<unsigned char>(flags)};
  return slot;
}

const CharacterFacts* character_facts(std::string_view name, std::size_t at, std::uint32_t bytes,
                                      CharacterCache* cache, CharacterFacts* other) {
  const std::uint32_t index = (bytes * 0x9E3779B1u) >> 24;
  CharacterFacts* slot = &cache->slots[index];
  if (slot->bytes == bytes) return slot;
  CharacterFacts* second = &cache->slots[index ^ 1];
  if (second->bytes == bytes) return second;
  return found_character_facts(name, at, bytes, slot->bytes == 0 ? slot : second, other);
}

// What the pass over every name finds of one name.
struct NameFacts {
  std::uint64_t hash;  // form_hash of its folded form
  bool to_check;       // for a character outside ASCII (NameSurvey::names_to_check)
  bool suffixed;
};

// How many bytes of `word` are 0x80 or above.
unsigned high_byte_count(std::uint64_t word) {
  return static_cast<unsigned>(((word & high_bits) >> 7) * 0x0101010101010101u >> 56);
}

// The facts of a long name outside ASCII, made the slow way (no listed name
// is this long).
[[gnu::noinline]] NameFacts facts_of_long_name(std::string_view name, NameFacts facts) {
  unsigned char room[form_room];
  std::string spare;
  facts.hash = form_hash(ntfs_folded(name, room, &spare));
  for (std::size_t at = 0; at < name.size() && !facts.to_check;) {
    const Utf8Char c = utf8_char_at(name, at);
    facts.to_check = c.length == 0 || (c.length > 1 && !taken_plainly(c.code_point));
    at += c.length;
  }
  return facts;
}

// The facts of a name outside ASCII, `facts` as its bytes alone give them,
// `last_word` its last part shorter than a word, if any. A name holds no
// byte 0, which would end its folded form: it came from a C string.
[[gnu::noinline]] NameFacts facts_outside_ascii(std::string_view name, std::uint64_t last_word, NameFacts facts,
                                                CharacterCache* cache) {
  const std::size_t size = name.size();
  if (size > form_room) return facts_of_long_name(name, facts);
  // Its characters outside ASCII are found by their first bytes (0xC0 and
  // above) in a copy of the name, and each made its upper case in the copy
  // where that takes as many bytes: the copy is then the folded form, as
  // far as the hash reads it.
  char form[form_room + 8];
  const std::size_t whole_words = size & ~std::size_t{7};
  std::memcpy(form, name.data(), whole_words);
  store_little_endian_word(form + whole_words, last_word);  // zeros after the end
  const char* const form_end = form + size;
  // The bytes of 0x80 and above less those of the characters read (modulo
  // the size's range on the way): at the end, the bytes of no character,
  // which are no UTF-8 either.
  std::size_t untaken = 0;
  unsigned flags = 0;
  const std::string_view copy(form, size);  // its bytes as yet unchanged from where a character starts
  CharacterFacts other;
  for (char* in_form = form; in_form < form_end; in_form += 8) {
    const std::uint64_t word = load_little_endian_word(in_form);
    if ((word & high_bits) == 0) continue;  // most names outside ASCII hold words in it too
    untaken += high_byte_count(word);
    for (std::uint64_t firsts = word & word << 1 & high_bits; firsts != 0; firsts &= firsts - 1) {
      unsigned char* const bytes_at =
          reinterpret_cast<unsigned char*>(in_form) + static_cast<unsigned>(__builtin_ctzll(firsts)) / 8;
      const auto at = static_cast<std::size_t>(bytes_at - reinterpret_cast<unsigned char*>(form));
      const std::uint32_t four = load_four(bytes_at);
      // Three bytes from a first byte of 0xE0 or more, else two.
      const std::uint32_t mask = 0xFFFFu | (((four & 0xFF) + 0x20) >> 8) * 0xFF0000u;
      const CharacterFacts* c = character_facts(copy, at, four & mask, cache, &other);
      untaken -= c->length;
      flags |= c->flags;
      if ((c->flags & patched) != 0) store_four(bytes_at, c->upper | (four & ~mask));
    }
  }
  if (untaken != 0) flags |= to_check | whole_form;
  facts.to_check = (flags & to_check) != 0;
  if ((flags & whole_form) != 0) {
    unsigned char room[form_room];
    std::string spare;
    facts.hash = form_hash(ntfs_folded(name, room, &spare));
  } else if ((flags & patched) != 0) {
    std::uint64_t hash = size;
    for (const char* in_form = form; in_form < form_end; in_form += 8) hash = mixed(hash, load_little_endian_word(in_form));
    facts.hash = hash;
  }
  return facts;
}

// The facts of name `index` of `list`. The last part of a name shorter
// than a word is one load ending at the name's end, but for the first few
// bytes of a list.
[[gnu::always_inline]] inline NameFacts facts_of(const NameList& list, std::size_t index, CharacterCache* cache) {
  const std::size_t end = list.ends.items[index];
  const std::size_t size = end - (index == 0 ? 0 : list.ends.items[index - 1]);
  const char* const name = list.bytes.items + (end - size);
  std::uint64_t hash = size;
  std::uint64_t seen = 0;
  const char* const name_end = name + size;
  const char* at = name;
  for (; name_end - at >= 8; at += 8) {
    const std::uint64_t word = load_little_endian_word(at);
    seen |= word;
    hash = mixed(hash, word);
  }
  std::uint64_t last_word = 0;
  if (const auto left = static_cast<std::size_t>(name_end - at)) {
    if (end >= 8) {
      last_word = load_little_endian_word(name_end - 8) >> (8 * (8 - left));
    } else {
      for (std::size_t i = 0; i < left; ++i) last_word |= std::uint64_t{static_cast<unsigned char>(at[i])} << (8 * i);
    }
    seen |= last_word;
    hash = mixed(hash, last_word);
  }
  constexpr std::size_t suffix_size = 4;
  static_assert(std::char_traits<char>::length(sound_field_suffix) == suffix_size, "four bytes to compare");
  const bool suffixed =
      size >= suffix_size && std::memcmp(name + size - suffix_size, sound_field_suffix, suffix_size) == 0;
  const NameFacts facts{hash, false, suffixed};
  if ((seen & high_bits) == 0) return facts;
  return facts_outside_ascii(std::string_view(name, size), last_word, facts, cache);
}

// Open addressing over a table at most half full. A slot holds id + 1 in
// its low `bits` bits, or 0 when free, and bits of the hash above them, so
// that most names that merely share a slot are told apart without being
// read.
struct NameTable {
  int bits;
  std::size_t mask;
  std::uint32_t id_mask;
  std::vector<std::uint32_t> slots;
};

NameTable name_table(std::size_t count) {
  int bits = 1;
  while ((std::size_t{1} << bits) < 2 * count) ++bits;
  const std::size_t mask = (std::size_t{1} << bits) - 1;
  return NameTable{bits, mask, static_cast<std::uint32_t>((std::uint64_t{1} << bits) - 1),
                   std::vector<std::uint32_t>(mask + 1, 0)};
}

constexpr std::uint32_t no_id = 0xFFFFFFFFu;

// Where a name goes in a table: its hash mixed, so that the top bits are the best,
// and the slot its search starts at.
std::uint64_t table_hash(std::uint64_t name_hash) { return name_hash * 0x9E3779B97F4A7C15u; }

std::size_t first_slot(const NameTable& table, std::uint64_t hash) {
  return static_cast<std::size_t>(hash >> (64 - table.bits));
}

// A table this small stays in the cache while the names go in.
constexpr std::size_t cached_table_slots = std::size_t{1} << 15;

// Calls visit(id, facts) for each asset in id order, with the facts of its
// name, its hash made a table's. A table far larger than the cache would
// miss at each first probe: facts are then worked out some names ahead,
// and their slots asked for.
template <typename Visit>
void for_each_name_facts(const NameTable& table, const NameList& pictures, const NameList& sounds, Visit visit) {
  const auto picture_count = static_cast<std::uint32_t>(name_count(pictures));
  const auto count = static_cast<std::uint32_t>(picture_count + name_count(sounds));
  CharacterCache cache{};
  const auto table_facts = [&](const NameList& list, std::size_t index) {
    NameFacts facts = facts_of(list, index, &cache);
    facts.hash = table_hash(facts.hash);
    return facts;
  };
  if (table.slots.size() <= cached_table_slots) {
    for (std::uint32_t id = 0; id < picture_count; ++id) visit(id, table_facts(pictures, id));
    for (std::uint32_t id = picture_count; id < count; ++id) visit(id, table_facts(sounds, id - picture_count));
    return;
  }
  constexpr std::uint32_t ahead = 16;
  NameFacts found[ahead];
  const auto find_ahead = [&](std::uint32_t id) {
    if (id >= count) return;
    NameFacts& facts = found[id % ahead];
    facts = id < picture_count ? table_facts(pictures, id) : table_facts(sounds, id - picture_count);
    __builtin_prefetch(&table.slots[first_slot(table, facts.hash)]);
  };
  for (std::uint32_t id = 0; id < ahead; ++id) find_ahead(id);
  for (std::uint32_t id = 0; id < count; ++id) {
    const NameFacts facts = found[id % ahead];
    find_ahead(id + ahead);
    visit(id, facts);
  }
}

// The id of the first name in `table` for which `same(id)` holds, among
// those of the name's hash (table_hash); when there is none, `id` is added
// and no_id returned.
template <typename Same>
std::uint32_t find_or_add(NameTable* table, std::uint64_t hash, std::uint32_t id, Same same) {
  const std::uint32_t tag = static_cast<std::uint32_t>(hash) & ~table->id_mask;
  for (std::size_t slot = first_slot(*table, hash);; slot = (slot + 1) & table->mask) {
    const std::uint32_t held = table->slots[slot];
    if (held == 0) {
      table->slots[slot] = tag | (id + 1);
      return no_id;
    }
    if ((held & ~table->id_mask) == tag && same((held & table->id_mask) - 1)) return (held & table->id_mask) - 1;
  }
}

}  // namespace

NameSurvey survey_names(const NameList& pictures, const NameList& sounds) {
  const std::size_t count = name_count(pictures) + name_count(sounds);
  NameSurvey survey;
  // Only an asset whose folded name is already there is kept aside, with
  // the first one of that name: clashes are rare.
  NameTable table = name_table(count);
  std::vector<std::pair<std::uint32_t, std::uint32_t>> repeats;  // (first id, later id)
  std::vector<std::uint32_t> checked_for_characters;  // outside ASCII
  const auto name_for_id = [&](std::uint32_t id) { return asset_name(pictures, sounds, id); };
  for_each_name_facts(table, pictures, sounds, [&](std::uint32_t id, const NameFacts& facts) {
    if (facts.to_check) checked_for_characters.push_back(id);
    if (facts.suffixed) survey.suffixed_names.push_back(id);
    const std::uint32_t first = find_or_add(&table, facts.hash, id, [&](std::uint32_t other) {
      return equal_folded(name_for_id(id), name_for_id(other));
    });
    if (first != no_id) repeats.emplace_back(first, id);
  });
  table = NameTable{};

  std::vector<std::uint32_t> checked_for_bytes;
  add_names_with_untaken_bytes(pictures, 0, &checked_for_bytes);
  add_names_with_untaken_bytes(sounds, static_cast<std::uint32_t>(name_count(pictures)), &checked_for_bytes);
  if (checked_for_characters.empty()) {
    survey.names_to_check = std::move(checked_for_bytes);
  } else {
    std::set_union(checked_for_bytes.begin(), checked_for_bytes.end(), checked_for_characters.begin(),
                   checked_for_characters.end(), std::back_inserter(survey.names_to_check));
  }

  std::stable_sort(repeats.begin(), repeats.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::vector<std::uint32_t>>& groups = survey.clash_groups;
  for (std::size_t i = 0; i < repeats.size(); ++i) {
    if (i == 0 || repeats[i].first != repeats[i - 1].first) groups.push_back({repeats[i].first});
    groups.back().push_back(repeats[i].second);
  }
  return survey;
}
