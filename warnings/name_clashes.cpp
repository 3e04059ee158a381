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

// What the characters that start in eight bytes of a name make of them: the
// xor that turns them into the bytes of the folded form the hash reads (the
// upper case where it is patched in), for these bytes and the next eight
// (for a character that runs on into them), the bytes of 0x80 and above
// less those of the characters, and the reasons above.
struct WordReading {
  std::uint64_t change;
  std::uint64_t change_next;
  int untaken;
  unsigned flags;
};

// The reading of `word`, `next` the name's next eight bytes (zeros past its
// end, as in `word`). A character is read from these bytes alone: a zero
// after its end reads as the end of the name does, as a byte that continues
// nothing.
WordReading read_word(std::uint64_t word, std::uint64_t next, CharacterCache* cache) {
  unsigned char bytes[16];
  store_little_endian_word(bytes, word);
  store_little_endian_word(bytes + 8, next);
  const std::string_view text(reinterpret_cast<const char*>(bytes), sizeof bytes);
  WordReading reading{0, 0, static_cast<int>(high_byte_count(word)), 0};
  CharacterFacts other;
  for (std::uint64_t firsts = word & word << 1 & high_bits; firsts != 0; firsts &= firsts - 1) {
    const unsigned at = static_cast<unsigned>(__builtin_ctzll(firsts)) / 8;
    const std::uint32_t four = load_four(bytes + at);
    // Three bytes from a first byte of 0xE0 or more, else two.
    const std::uint32_t mask = 0xFFFFu | (((four & 0xFF) + 0x20) >> 8) * 0xFF0000u;
    const CharacterFacts* c = character_facts(text, at, four & mask, cache, &other);
    reading.untaken -= static_cast<int>(c->length);
    reading.flags |= c->flags;
    if ((c->flags & patched) != 0) {
      const std::uint64_t change = c->upper ^ (four & mask);
      reading.change ^= change << (8 * at);
      if (at >= 6) reading.change_next ^= change >> (8 * (8 - at));
    }
  }
  return reading;
}

// A word's bytes of 0x80 and above, those below made 0. The reading of a
// word is its key's, with the key of the next three bytes where a character
// may run on into them: a byte below 0x80 reads as a zero would, as one that
// continues no character, and the hash patches characters alone. So
// "été_0001" and "été_0002" read as one.
std::uint64_t word_key(std::uint64_t word) { return word & ((word & high_bits) >> 7) * 0xFF; }

// Whether a character may start in the last three bytes of `word` (a byte
// of 0xC0 or above there): only such a one can run on past the word.
bool may_run_on(std::uint64_t word) { return (word & word << 1 & 0x8080800000000000u) != 0; }

// The words outside ASCII read so far, by their keys and those of the next
// three bytes, one for each few bits of the two; and the characters read.
// A folder's names mostly hold the same few such words. Made ready at the
// first name outside ASCII.
struct NameCaches {
  static constexpr int word_bits = 8;
  static constexpr std::size_t word_count = std::size_t{1} << word_bits;
  bool ready;
  std::uint64_t keys[word_count];  // 0 for none yet
  std::uint32_t next_keys[word_count];
  std::uint64_t changes[word_count];
  std::uint32_t next_changes[word_count];
  signed char untaken[word_count];
  unsigned char flags[word_count];
  CharacterCache characters;
};

[[gnu::noinline]] void make_ready(NameCaches* caches) {
  std::memset(caches->keys, 0, sizeof caches->keys);
  caches->characters = CharacterCache{};
  caches->ready = true;
}

// The hash of the folded form of `name`, made whole.
[[gnu::noinline]] std::uint64_t whole_form_hash(std::string_view name) {
  unsigned char room[form_room];
  std::string spare;
  return form_hash(ntfs_folded(name, room, &spare));
}

[[gnu::noinline]] void read_into_cache(NameCaches* caches, std::size_t slot, std::uint64_t key,
                                       std::uint32_t next_key) {
  const WordReading reading = read_word(key, next_key, &caches->characters);
  caches->keys[slot] = key;
  caches->next_keys[slot] = next_key;
  caches->changes[slot] = reading.change;
  caches->next_changes[slot] = static_cast<std::uint32_t>(reading.change_next);
  caches->untaken[slot] = static_cast<signed char>(reading.untaken);
  caches->flags[slot] = static_cast<unsigned char>(reading.flags);
}

// What the words of a name read so far give: the change the last one makes
// to the next, the bytes of 0x80 and above that are no character's so far
// (and minus those of a character that runs on), and the reasons.
struct FoldState {
  std::uint64_t seen = 0;  // the words' bytes or'd
  std::uint64_t change_next = 0;
  int untaken = 0;
  unsigned flags = 0;
};

// `word` as its folded form's, as the hash reads it, `next` giving the next
// eight bytes of the name (the caches ready).
template <typename Next>
[[gnu::always_inline]] inline std::uint64_t folded_word(std::uint64_t word, Next next, FoldState* state,
                                                        NameCaches* caches) {
  const std::uint64_t change_before = state->change_next;
  state->change_next = 0;
  state->seen |= word;
  // A character that runs on into a word makes it hold a byte of 0x80 or
  // above (else it is no UTF-8, and its change none).
  if ((word & high_bits) == 0) return word;
  const std::uint64_t key = word_key(word);
  const auto next_key = may_run_on(word) ? static_cast<std::uint32_t>(word_key(next()) & 0xFFFFFF) : 0u;
  const auto slot = static_cast<std::size_t>(((key ^ next_key) * 0x9E3779B97F4A7C15u) >> (64 - NameCaches::word_bits));
  if (caches->keys[slot] != key || caches->next_keys[slot] != next_key) read_into_cache(caches, slot, key, next_key);
  state->change_next = caches->next_changes[slot];
  state->untaken += caches->untaken[slot];
  state->flags |= caches->flags[slot];
  return word ^ change_before ^ caches->changes[slot];
}

// The last `left` bytes, fewer than eight, of a name that ends at `end` of a
// list's `bytes`, as a word (else 0): one load ending at the name's end, but
// for the first few bytes of a list.
inline std::uint64_t last_word_of(const char* bytes, std::size_t end, std::size_t left) {
  if (left == 0) return 0;
  if (end >= 8) return load_little_endian_word(bytes + end - 8) >> (8 * (8 - left));
  return word_at(std::string_view(bytes + end - left, left), 0);
}

inline bool ends_in_suffix(const char* name, std::size_t size) {
  constexpr std::size_t suffix_size = 4;
  static_assert(std::char_traits<char>::length(sound_field_suffix) == suffix_size, "four bytes to compare");
  return size >= suffix_size && std::memcmp(name + size - suffix_size, sound_field_suffix, suffix_size) == 0;
}

// The facts of the name from `begin` up to `end` of a list's `bytes`, read
// eight bytes at a time, those outside ASCII made the folded form's on the
// way (the caches ready), and whether it is in ASCII. Where a character
// takes a form of its own (see CharacterFacts), the hash is the form's. A
// name holds no byte 0, which would end its folded form: it came from a C
// string.
[[gnu::always_inline]] inline NameFacts facts_of_any(const char* bytes, std::size_t begin, std::size_t end,
                                                     NameCaches* caches, bool* in_ascii) {
  const std::size_t size = end - begin;
  const char* const name = bytes + begin;
  const char* const name_end = name + size;
  const std::uint64_t last_word = last_word_of(bytes, end, size % 8);
  std::uint64_t hash = size;
  FoldState state;
  const char* at = name;
  for (; name_end - at >= 8; at += 8) {
    const auto next = [&] { return name_end - at >= 16 ? load_little_endian_word(at + 8) : last_word; };
    hash = mixed(hash, folded_word(load_little_endian_word(at), next, &state, caches));
  }
  if (at != name_end) hash = mixed(hash, folded_word(last_word, [] { return std::uint64_t{0}; }, &state, caches));
  *in_ascii = (state.seen & high_bits) == 0;
  // Bytes of 0x80 and above left over belong to no character: no UTF-8.
  if (state.untaken != 0) state.flags |= to_check | whole_form;
  // No listed name is this long; such a name outside ASCII has its form's
  // hash (which ends at a byte 0).
  if (size > form_room && !*in_ascii) state.flags |= whole_form;
  if ((state.flags & whole_form) != 0) hash = whole_form_hash(std::string_view(name, size));
  return NameFacts{hash, (state.flags & to_check) != 0, ends_in_suffix(name, size)};
}

// The facts of the name from `begin` up to `end` of a list's `bytes`, and
// whether it is in ASCII: if not, its facts are to be made by facts_of_any.
[[gnu::always_inline]] inline NameFacts facts_in_ascii(const char* bytes, std::size_t begin, std::size_t end,
                                                       bool* in_ascii) {
  const std::size_t size = end - begin;
  std::uint64_t hash = size;
  std::uint64_t seen = 0;
  // By offsets in the list, the loop's test one addition and a comparison.
  std::size_t at = begin;
  for (; at + 8 <= end; at += 8) {
    const std::uint64_t word = load_little_endian_word(bytes + at);
    seen |= word;
    hash = mixed(hash, word);
  }
  if (const std::size_t left = end - at) {
    const std::uint64_t last_word = last_word_of(bytes, end, left);
    seen |= last_word;
    hash = mixed(hash, last_word);
  }
  *in_ascii = (seen & high_bits) == 0;
  return NameFacts{hash, false, ends_in_suffix(bytes + begin, size)};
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

// What the loop over names reads of a table, by value: kept in registers, as
// no store to a slot can change it.
struct TableView {
  std::uint32_t* slots;
  unsigned shift;  // of a hash, to the slot its search starts at
  std::size_t mask;
  std::uint32_t id_mask;
};

TableView view_of(NameTable* table) {
  return TableView{table->slots.data(), static_cast<unsigned>(64 - table->bits), table->mask, table->id_mask};
}

constexpr std::uint32_t no_id = 0xFFFFFFFFu;

// Where a name goes in a table: its hash mixed, so that the top bits are the best,
// and the slot its search starts at.
std::uint64_t table_hash(std::uint64_t name_hash) { return name_hash * 0x9E3779B97F4A7C15u; }

std::size_t first_slot(const TableView& table, std::uint64_t hash) {
  return static_cast<std::size_t>(hash >> table.shift);
}

// A table this small stays in the cache while the names go in.
constexpr std::size_t cached_table_slots = std::size_t{1} << 15;

// A run of names outside ASCII is worked out this many at a time: each
// time costs a return to the loop over names in ASCII, which sets itself
// up and reads the next name again.
constexpr std::uint32_t names_at_once = 128;

// Works out into `found` the facts of the names of `list` from `index` on,
// their hashes made a table's, up to `most` of them (names_at_once at most)
// and up to and with the first in ASCII; returns how many. Out of line, so
// that the loop over names in ASCII keeps its registers.
[[gnu::noinline]] std::uint32_t facts_outside_ascii(const NameList& list, std::uint32_t index, std::uint32_t most,
                                                    NameCaches* caches, NameFacts* found) {
  if (!caches->ready) make_ready(caches);
  const char* const bytes = list.bytes.items;
  const std::uint32_t* const ends = list.ends.items;
  const std::uint32_t last = std::min(static_cast<std::uint32_t>(list.ends.count), index + most);
  std::uint32_t begin = index == 0 ? 0 : ends[index - 1];
  std::uint32_t done = 0;
  while (index + done < last) {
    const std::uint32_t end = ends[index + done];
    bool in_ascii;
    NameFacts& facts = found[done++];
    facts = facts_of_any(bytes, begin, end, caches, &in_ascii);
    facts.hash = table_hash(facts.hash);
    if (in_ascii) break;  // back to the loop over names in ASCII
    begin = end;
  }
  return done;
}

// The first slot from `slot` on that is free or holds `tag`.
inline std::size_t free_or_tagged_slot(const TableView& table, std::size_t slot, std::uint32_t tag) {
  while (table.slots[slot] != 0 && (table.slots[slot] & ~table.id_mask) != tag) slot = (slot + 1) & table.mask;
  return slot;
}

// The id of the first name in `table` for which `same(id)` holds, among
// those of the name's hash (table_hash); when there is none, `id` is added
// and no_id returned.
template <typename Same>
std::uint32_t find_or_add(const TableView& table, std::uint64_t hash, std::uint32_t id, Same same) {
  const std::uint32_t tag = static_cast<std::uint32_t>(hash) & ~table.id_mask;
  for (std::size_t slot = free_or_tagged_slot(table, first_slot(table, hash), tag);;
       slot = free_or_tagged_slot(table, (slot + 1) & table.mask, tag)) {
    const std::uint32_t held = table.slots[slot];
    if (held == 0) {
      table.slots[slot] = tag | (id + 1);
      return no_id;
    }
    if (same((held & table.id_mask) - 1)) return (held & table.id_mask) - 1;
  }
}

// The facts of name `index` of `list`, outside ASCII, its hash made a table's.
[[gnu::noinline]] NameFacts facts_of_one_outside_ascii(const NameList& list, std::uint32_t index,
                                                       NameCaches* caches) {
  NameFacts found;
  facts_outside_ascii(list, index, 1, caches, &found);
  return found;
}

// Adds to `table` the names of `list` from `index` on, the first with id
// `first_id` + `index`, while each is a name in ASCII that does not end in
// "$mp3" and meets no slot of its tag: the common case, with no call, so
// that all it reads stays in registers. Returns the index of the first name
// it leaves (or the list's count).
std::uint32_t add_plain_names(const NameList& list, std::uint32_t index, std::uint32_t first_id,
                              const TableView table) {
  const char* const bytes = list.bytes.items;
  const std::uint32_t* const ends = list.ends.items;
  const std::uint32_t* const ends_end = ends + list.ends.count;
  std::uint32_t begin = index == 0 ? 0 : ends[index - 1];
  // By the name's end and id + 1 alone, which leaves one more register.
  const std::uint32_t* at_end = ends + index;
  for (std::uint32_t id = first_id + index + 1; at_end != ends_end; ++at_end, ++id) {
    const std::uint32_t end = *at_end;
    bool in_ascii;
    const NameFacts facts = facts_in_ascii(bytes, begin, end, &in_ascii);
    // The ending tested apart from the facts: read from them, it was packed
    // with their other flag into one register first.
    if (!in_ascii || ends_in_suffix(bytes + begin, end - begin)) break;
    const std::uint64_t hash = table_hash(facts.hash);
    const std::uint32_t tag = static_cast<std::uint32_t>(hash) & ~table.id_mask;
    const std::size_t slot = free_or_tagged_slot(table, first_slot(table, hash), tag);
    if (table.slots[slot] != 0) break;
    table.slots[slot] = tag | id;
    begin = end;
  }
  return static_cast<std::uint32_t>(at_end - ends);
}

// Calls visit(id, facts) for each name of `list` that add_plain_names
// leaves, the first with id `first_id`, its hash made a table's: names
// outside ASCII a few at a time, worked out out of line.
template <typename Visit>
void visit_names(const NameList& list, std::uint32_t first_id, const TableView& table, NameCaches* caches,
                 Visit& visit) {
  const auto count = static_cast<std::uint32_t>(list.ends.count);
  for (std::uint32_t index = add_plain_names(list, 0, first_id, table); index < count;
       index = add_plain_names(list, index, first_id, table)) {
    bool in_ascii;
    const std::uint32_t begin = index == 0 ? 0 : list.ends.items[index - 1];
    NameFacts facts = facts_in_ascii(list.bytes.items, begin, list.ends.items[index], &in_ascii);
    if (in_ascii) {
      facts.hash = table_hash(facts.hash);
      visit(first_id + index, facts);
      ++index;
      continue;
    }
    NameFacts found[names_at_once];
    const std::uint32_t done = facts_outside_ascii(list, index, names_at_once, caches, found);
    for (std::uint32_t i = 0; i < done; ++i) visit(first_id + index + i, found[i]);
    index += done;
  }
}

// Calls visit(id, facts) for each asset in id order, with the facts of its
// name, its hash made a table's. A table far larger than the cache would
// miss at each first probe: facts are then worked out some names ahead,
// and their slots asked for.
template <typename Visit>
void for_each_name_facts(const TableView& table, const NameList& pictures, const NameList& sounds, Visit visit) {
  const auto picture_count = static_cast<std::uint32_t>(name_count(pictures));
  const auto count = static_cast<std::uint32_t>(picture_count + name_count(sounds));
  NameCaches caches;
  caches.ready = false;
  if (std::size_t{table.mask} + 1 <= cached_table_slots) {
    visit_names(pictures, 0, table, &caches, visit);
    visit_names(sounds, picture_count, table, &caches, visit);
    return;
  }
  const auto table_facts = [&](const NameList& list, std::uint32_t index) {
    bool in_ascii;
    NameFacts facts = facts_in_ascii(list.bytes.items, index == 0 ? 0 : list.ends.items[index - 1],
                                     list.ends.items[index], &in_ascii);
    if (!in_ascii) return facts_of_one_outside_ascii(list, index, &caches);
    facts.hash = table_hash(facts.hash);
    return facts;
  };
  // Sixteen names at a time: their facts worked out and their slots asked
  // for, then the table searched.
  constexpr std::uint32_t ahead = 16;
  NameFacts found[ahead];
  for (std::uint32_t first = 0; first < count; first += ahead) {
    const std::uint32_t last = std::min(count, first + ahead);
    for (std::uint32_t id = first; id < last; ++id) {
      NameFacts& facts = found[id - first];
      facts = id < picture_count ? table_facts(pictures, id) : table_facts(sounds, id - picture_count);
      __builtin_prefetch(&table.slots[first_slot(table, facts.hash)]);
    }
    for (std::uint32_t id = first; id < last; ++id) visit(id, found[id - first]);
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
  const TableView view = view_of(&table);
  const auto name_for_id = [&](std::uint32_t id) { return asset_name(pictures, sounds, id); };
  for_each_name_facts(view, pictures, sounds, [&, view](std::uint32_t id, const NameFacts& facts) {
    if (facts.to_check) checked_for_characters.push_back(id);
    if (facts.suffixed) survey.suffixed_names.push_back(id);
    const std::uint32_t first = find_or_add(view, facts.hash, id, [&](std::uint32_t other) {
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
