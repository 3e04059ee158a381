#include "name_clashes.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "ascii_case.h"
#include "byte_words.h"
#include "field_names.h"
#include "name_rules.h"
#include "ntfs_fold.h"
#include "upcase_table.h"

namespace {

constexpr std::uint64_t high_bits = 0x8080808080808080u;

#if defined(__SSE2__)
// ascii_bytes_taken_by_both (name_rules.h) for sixteen bytes at once: the
// top bit set in each byte taken, or of 0x80 and above.
inline __m128i ascii_chunk_taken_by_both(__m128i bytes) {
  const __m128i letters = bytes_within(_mm_or_si128(bytes, _mm_set1_epi8(0x20)), 'a', 26);
  const __m128i digits = bytes_within(bytes, '0', 10);
  const __m128i marks = _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('_')), _mm_cmpeq_epi8(bytes, _mm_set1_epi8('$')));
  return _mm_or_si128(_mm_or_si128(letters, digits), _mm_or_si128(marks, bytes));
}
#endif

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
// The rotation takes the product's best bits down to where the next
// product spreads them.
std::uint64_t mixed(std::uint64_t hash, std::uint64_t word) {
  hash = (hash ^ (word & ~std::uint64_t{0x2020202020202020u})) * 0x9E3779B97F4A7C15u;
  return hash << 29 | hash >> 35;
}

// The hash of a name's folded form `form`, eight bytes at a time (zeros
// after its end), alike for names equal_folded takes as one. Where the hash
// reads it, the form of a name in ASCII is the name itself.
std::uint64_t form_hash(std::string_view form) {
  std::uint64_t hash = form.size();
  for (std::size_t offset = 0; offset < form.size(); offset += 8) hash = mixed(hash, word_at(form, offset));
  return hash;
}

// Adds to `ids`, in order, the ids (from `first_id`) of the names of `list`
// that hold a byte below 0x80 that a compiler may not take. The bytes of
// the list are read sixteen at a time where SSE2 is there, else eight, and
// only a block that holds such a byte is looked into name by name: in most
// folders none does.
void add_names_with_untaken_bytes(const NameList& list, std::uint32_t first_id, std::vector<std::uint32_t>* ids) {
  const char* const bytes = list.bytes.items;
  const std::size_t size = list.bytes.count;
  const std::uint32_t* const ends = list.ends.items;
  const std::size_t count = list.ends.count;
  const auto untaken = [](unsigned char byte) { return byte < 0x80 && !ascii_taken_by_both(byte); };
  constexpr std::size_t block = 1024;
  std::size_t next = 0;  // the first name not looked into yet
  for (std::size_t begin = 0; begin < size; begin += block) {
    const std::size_t end = std::min(size, begin + block);
    std::size_t at = begin;
    bool found = false;
#if defined(__SSE2__)
    __m128i taken16 = _mm_set1_epi8(-1);
    // Two chunks a turn, which halves the loop's own test.
    for (; end - at >= 32; at += 32) {
      const __m128i first = ascii_chunk_taken_by_both(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at)));
      const __m128i second = ascii_chunk_taken_by_both(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at + 16)));
      taken16 = _mm_and_si128(taken16, _mm_and_si128(first, second));
    }
    for (; end - at >= 16; at += 16) {
      taken16 = _mm_and_si128(taken16, ascii_chunk_taken_by_both(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at))));
    }
    found = _mm_movemask_epi8(taken16) != 0xFFFF;
#endif
    std::uint64_t taken = high_bits;
    for (; end - at >= 8; at += 8) taken &= ascii_bytes_taken_by_both(load_little_endian_word(bytes + at));
    found = found || taken != high_bits;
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

// What the pass over every name finds of one name.
struct NameFacts {
  std::uint64_t hash;  // form_hash of its folded form
  bool to_check;       // for a character outside ASCII (NameSurvey::names_to_check)
  bool suffixed;
};

// Why a name outside ASCII takes more than its bytes: it is to be checked
// (NameSurvey::names_to_check), its folded form to be made whole (bytes
// that are not UTF-8, a character past U+FFFF, where the form holds two
// units, and one whose upper case takes more or fewer bytes), or its bytes
// patched with the upper case (which the hash does not read alike: it does
// for a change of 0x20 bits alone, as from U+00E9 to U+00C9).
constexpr unsigned char to_check = 1;
constexpr unsigned char whole_form = 2;
constexpr unsigned char patched = 4;

// Writes over the `length` bytes at `run`, a run of bytes of 0x80 and above
// that ASCII or a name's ends bound, the upper case of each character that
// takes as many bytes, and returns the reasons above. No character runs on
// past such a run, so that it reads as it does within its name.
unsigned fold_run(unsigned char* run, std::size_t length) {
  const std::string_view text(reinterpret_cast<const char*>(run), length);
  unsigned flags = 0;
  for (std::size_t at = 0; at < length;) {
    const Utf8Char c = utf8_char_at(text, at);
    if (c.length == 0) {
      flags |= to_check | whole_form;
      ++at;
      continue;
    }
    if (!taken_plainly(c.code_point)) flags |= to_check;
    const std::uint16_t unit = c.length == 4 ? 0 : upcase_unit(static_cast<std::uint16_t>(c.code_point));
    if (c.length == 4 || folded_unit_length(unit) != c.length) {
      flags |= whole_form;
    } else {
      const std::uint32_t upper = folded_unit_bytes(unit);
      for (std::size_t i = 0; i < c.length; ++i) {
        const auto byte = static_cast<unsigned char>(upper >> (8 * i));
        if (((byte ^ run[at + i]) & ~0x20u) != 0) flags |= patched;
        run[at + i] = byte;
      }
    }
    at += c.length;
  }
  return flags;
}

// The runs of bytes of 0x80 and above read so far, up to sixteen bytes
// each, in a pair of slots for each hash of their first eight bytes: a
// folder's names mostly hold the same few words outside ASCII, each then
// decoded once. Keyed on whole runs, a
// run reads alike wherever it lies in a name and whatever follows it.
struct RunCache {
  static constexpr int bits = 8;
  static constexpr std::size_t size = std::size_t{1} << bits;
  static constexpr std::size_t most_bytes = 16;
  bool ready;
  std::uint64_t firsts[size];  // a run's first eight bytes, zeros past it; 0 for none yet
  std::uint64_t seconds[size];
  std::uint64_t first_changes[size];  // the xor that patches them with the upper case
  std::uint64_t second_changes[size];
  unsigned char flags[size];
};

[[gnu::noinline]] void make_ready(RunCache* cache) {
  std::memset(cache->firsts, 0, sizeof cache->firsts);
  cache->ready = true;
}

[[gnu::noinline]] void read_into_cache(RunCache* cache, std::size_t slot, std::uint64_t first,
                                       std::uint64_t second, std::size_t length) {
  unsigned char run[RunCache::most_bytes];
  store_little_endian_word(run, first);
  store_little_endian_word(run + 8, second);
  const unsigned flags = fold_run(run, length);
  cache->firsts[slot] = first;
  cache->seconds[slot] = second;
  cache->first_changes[slot] = load_little_endian_word(reinterpret_cast<const char*>(run)) ^ first;
  cache->second_changes[slot] = load_little_endian_word(reinterpret_cast<const char*>(run) + 8) ^ second;
  cache->flags[slot] = static_cast<unsigned char>(flags);
}

// Where a run of `length` bytes, `first` and `second`, is kept in the pair
// of slots from `slot` on, where the first does not hold it: in the second,
// read into it if not. The first keeps the run read first, and the other
// runs of that hash take turns at the second.
[[gnu::noinline]] std::size_t look_further(RunCache* cache, std::size_t slot, std::uint64_t first, std::uint64_t second,
                                           std::size_t length) {
  if (cache->firsts[slot] != 0) ++slot;
  if (cache->firsts[slot] != first || cache->seconds[slot] != second) read_into_cache(cache, slot, first, second, length);
  return slot;
}

// The hash of the folded form of `name`, made whole.
[[gnu::noinline]] std::uint64_t whole_form_hash(std::string_view name) {
  unsigned char room[form_room];
  std::string spare;
  return form_hash(ntfs_folded(name, room, &spare));
}

inline bool ends_in_suffix(const char* name, std::size_t size) {
  constexpr std::size_t suffix_size = 4;
  static_assert(std::char_traits<char>::length(sound_field_suffix) == suffix_size, "four bytes to compare");
  return size >= suffix_size && std::memcmp(name + size - suffix_size, sound_field_suffix, suffix_size) == 0;
}

// The last `left` bytes, fewer than eight, of a name that ends at `end` of a
// list's `bytes`, as a word (else 0): one load ending at the name's end, but
// for the first few bytes of a list.
inline std::uint64_t last_word_of(const char* bytes, std::size_t end, std::size_t left) {
  if (left == 0) return 0;
  if (end >= 8) return load_little_endian_word(bytes + end - 8) >> (8 * (8 - left));
  return word_at(std::string_view(bytes + end - left, left), 0);
}

// The bytes of a run of each length up to sixteen, in its two words.
struct RunMasks {
  std::uint64_t words[RunCache::most_bytes + 1][2];
};

constexpr RunMasks make_run_masks() {
  RunMasks masks{};
  for (std::size_t length = 0; length <= RunCache::most_bytes; ++length) {
    for (std::size_t i = 0; i < length; ++i) masks.words[length][i / 8] |= std::uint64_t{0xFF} << (8 * (i % 8));
  }
  return masks;
}

constexpr RunMasks run_mask_table = make_run_masks();
constexpr const std::uint64_t (&run_masks)[RunCache::most_bytes + 1][2] = run_mask_table.words;

// A name longer than a word has bits for, read a character at a time.
constexpr std::size_t quick_name_most = 63;

[[gnu::noinline]] NameFacts facts_of_long_name(std::string_view name, bool* in_ascii) {
  *in_ascii = is_ascii(name);
  bool check = false;
  for (std::size_t at = 0; at < name.size();) {
    const Utf8Char c = utf8_char_at(name, at);
    check = check || c.length == 0 || (c.length > 1 && !taken_plainly(c.code_point));
    at += c.length == 0 ? 1 : c.length;
  }
  const std::uint64_t hash = *in_ascii ? form_hash(name) : whole_form_hash(name);
  return NameFacts{hash, check, ends_in_suffix(name.data(), name.size())};
}

// Copies the `size` bytes of `name`, which ends at `end` of a list's
// `bytes`, a word at a time into `form`, then zeros as far as a run's
// sixteen bytes from its last byte reach, and returns one bit for each
// byte of 0x80 and above, the first byte's lowest.
inline std::uint64_t copy_by_words(const char* bytes, std::size_t end, std::size_t size, unsigned char* form) {
  const char* const name = bytes + end - size;
  std::uint64_t highs = 0;
  std::size_t at = 0;
  for (; size - at >= 8; at += 8) {
    const std::uint64_t word = load_little_endian_word(name + at);
    store_little_endian_word(form + at, word);
    highs |= high_byte_bits(word) << at;
  }
  const std::uint64_t last_word = last_word_of(bytes, end, size - at);
  store_little_endian_word(form + at, last_word);
  store_little_endian_word(form + at + 8, 0);
  store_little_endian_word(form + at + 16, 0);
  return highs | high_byte_bits(last_word) << at;
}

// The facts of the name from `begin` up to `end` of a list's `bytes`, which
// holds `list_size` bytes, and whether it is in ASCII. The name is copied,
// each run of bytes of 0x80 and above found from one bit per byte, and
// patched with its upper case where the hash reads it apart (the cache
// ready). Where a character takes a form of its own, the hash is the form's.
// A name holds no byte 0, which would end its folded form: it came from a C
// string.
[[gnu::always_inline]] inline NameFacts facts_of_any(const char* bytes, std::size_t begin, std::size_t end,
                                                     std::size_t list_size, RunCache* cache, bool* in_ascii) {
  const std::size_t size = end - begin;
  const char* const name = bytes + begin;
  if (size > quick_name_most) return facts_of_long_name(std::string_view(name, size), in_ascii);
  // The name, then zeros as far as the last run's sixteen bytes reach.
  unsigned char form[quick_name_most + 1 + 2 * 8];
  std::uint64_t highs;
  std::size_t at = 0;
#if defined(__SSE2__)
  // Sixteen bytes at a time where the list holds the most a name may read,
  // a name near its end a word at a time.
  if (list_size - begin >= quick_name_most + 1) {
    highs = 0;
    for (; at < size; at += 16) {
      const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(name + at));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(form + at), chunk);
      highs |= std::uint64_t{static_cast<unsigned>(_mm_movemask_epi8(chunk))} << at;
    }
    highs &= (std::uint64_t{1} << size) - 1;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(form + size), _mm_setzero_si128());
  } else {
    highs = copy_by_words(bytes, end, size, form);
  }
#else
  (void)list_size;
  highs = copy_by_words(bytes, end, size, form);
#endif
  *in_ascii = highs == 0;
  unsigned flags = 0;
  // No bit above the name's, so that adding the lowest bit of the lowest
  // run ends within the word.
  while (highs != 0) {
    const std::uint64_t after = highs + (highs & (~highs + 1));
    const auto start = static_cast<unsigned>(__builtin_ctzll(highs));
    const auto length = static_cast<unsigned>(__builtin_ctzll(after)) - start;
    highs &= after;
    unsigned char* const run = form + start;
    if (length > RunCache::most_bytes) {
      flags |= fold_run(run, length);
      continue;
    }
    const std::uint64_t first = load_little_endian_word(reinterpret_cast<const char*>(run)) & run_masks[length][0];
    const std::uint64_t second = load_little_endian_word(reinterpret_cast<const char*>(run) + 8) & run_masks[length][1];
    auto slot = static_cast<std::size_t>((first * 0x9E3779B97F4A7C15u) >> (64 - RunCache::bits)) & ~std::size_t{1};
    if (cache->firsts[slot] != first || cache->seconds[slot] != second) slot = look_further(cache, slot, first, second, length);
    const unsigned run_flags = cache->flags[slot];
    flags |= run_flags;
    if ((run_flags & patched) != 0) {
      store_little_endian_word(run, load_little_endian_word(reinterpret_cast<const char*>(run)) ^ cache->first_changes[slot]);
      store_little_endian_word(run + 8, load_little_endian_word(reinterpret_cast<const char*>(run) + 8) ^ cache->second_changes[slot]);
    }
  }
  std::uint64_t hash = size;
  if ((flags & whole_form) != 0) {
    hash = whole_form_hash(std::string_view(name, size));
  } else {
    for (at = 0; at < size; at += 8) hash = mixed(hash, load_little_endian_word(reinterpret_cast<const char*>(form) + at));
  }
  return NameFacts{hash, (flags & to_check) != 0, ends_in_suffix(name, size)};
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
                                                    RunCache* cache, NameFacts* found) {
  if (!cache->ready) make_ready(cache);
  const char* const bytes = list.bytes.items;
  const std::size_t list_size = list.bytes.count;
  const std::uint32_t* const ends = list.ends.items;
  // By pointers alone, which leaves the runs' loop more registers.
  const std::uint32_t* at_end = ends + index;
  const std::uint32_t* const last_end = ends + std::min(static_cast<std::uint32_t>(list.ends.count), index + most);
  NameFacts* facts = found;
  std::uint32_t begin = index == 0 ? 0 : ends[index - 1];
  while (at_end != last_end) {
    const std::uint32_t end = *at_end++;
    bool in_ascii;
    *facts = facts_of_any(bytes, begin, end, list_size, cache, &in_ascii);
    facts->hash = table_hash(facts->hash);
    ++facts;
    if (in_ascii) break;  // back to the loop over names in ASCII
    begin = end;
  }
  return static_cast<std::uint32_t>(facts - found);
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
                                                       RunCache* cache) {
  NameFacts found;
  facts_outside_ascii(list, index, 1, cache, &found);
  return found;
}

// Adds to `table` the names of `list` from `index` on, the first with id
// `first_id` + `index`, while each is a name in ASCII that does not end in
// "$mp3" and meets no slot of its tag: the common case, with no call, so
// that all it reads stays in registers. Returns the index of the first name
// it leaves (or the list's count). A name that ends within the list's first
// eight bytes, and an empty one, are left: past them, a name's last word is
// one load ending at its end, and its ending one load too (a name of fewer
// than four bytes whose bytes before it end in "$mp3" is left for nothing,
// which is rare and does no harm).
std::uint32_t add_plain_names(const NameList& list, std::uint32_t index, std::uint32_t first_id,
                              const TableView table) {
  const char* const bytes = list.bytes.items;
  const std::uint32_t* const ends = list.ends.items;
  const std::uint32_t* const ends_end = ends + list.ends.count;
  std::size_t begin = index == 0 ? 0 : ends[index - 1];
  // By the name's end and id + 1 alone, which leaves one more register.
  const std::uint32_t* at_end = ends + index;
  if (at_end != ends_end && *at_end < 8) return index;
  for (std::uint32_t id = first_id + index + 1; at_end != ends_end; ++at_end, ++id) {
    const std::size_t end = *at_end;
    if (end == begin) break;
    std::uint64_t hash = end - begin;
    std::uint64_t seen = 0;
    // Every word but the last, by offsets in the list; the last word's
    // bytes from where they stop (a name ends at eight bytes or more).
    std::size_t at = begin;
    const std::size_t last = end - 8;
    for (; at < last; at += 8) {
      const std::uint64_t word = load_little_endian_word(bytes + at);
      seen |= word;
      hash = mixed(hash, word);
    }
    const std::uint64_t last_word = load_little_endian_word(bytes + last) >> (8 * (at - last));
    seen |= last_word;
    hash = mixed(hash, last_word);
    if ((seen & high_bits) != 0 || std::memcmp(bytes + end - 4, sound_field_suffix, 4) == 0) break;
    hash = table_hash(hash);
    const std::uint32_t tag = static_cast<std::uint32_t>(hash) & ~table.id_mask;
    // Most first slots are free: that case goes straight to the store.
    std::uint32_t* free_slot = &table.slots[first_slot(table, hash)];
    if (*free_slot != 0) {
      free_slot = &table.slots[free_or_tagged_slot(table, first_slot(table, hash), tag)];
      if (*free_slot != 0) break;
    }
    *free_slot = tag | id;
    begin = end;
  }
  return static_cast<std::uint32_t>(at_end - ends);
}

// Calls visit(id, facts) for each name of `list` that add_plain_names
// leaves, the first with id `first_id`, its hash made a table's: names
// outside ASCII a few at a time, worked out out of line.
template <typename Visit>
void visit_names(const NameList& list, std::uint32_t first_id, const TableView table, RunCache* cache,
                 Visit& visit) {
  const auto count = static_cast<std::uint32_t>(list.ends.count);
  for (std::uint32_t index = add_plain_names(list, 0, first_id, table); index < count;
       index = add_plain_names(list, index, first_id, table)) {
    bool in_ascii;
    const std::uint32_t begin = index == 0 ? 0 : list.ends.items[index - 1];
    NameFacts facts = facts_in_ascii(list.bytes.items, begin, list.ends.items[index], &in_ascii);
    if (in_ascii) {
      facts.hash = table_hash(facts.hash);
      visit(first_id + index, facts, table);
      ++index;
      continue;
    }
    NameFacts found[names_at_once];
    const std::uint32_t done = facts_outside_ascii(list, index, names_at_once, cache, found);
    for (std::uint32_t i = 0; i < done; ++i) visit(first_id + index + i, found[i], table);
    index += done;
  }
}

// Calls visit(id, facts) for each asset in id order, with the facts of its
// name, its hash made a table's. A table far larger than the cache would
// miss at each first probe: facts are then worked out some names ahead,
// and their slots asked for.
template <typename Visit>
void for_each_name_facts(const TableView table, const NameList& pictures, const NameList& sounds, Visit visit) {
  const auto picture_count = static_cast<std::uint32_t>(name_count(pictures));
  const auto count = static_cast<std::uint32_t>(picture_count + name_count(sounds));
  RunCache cache;
  cache.ready = false;
  if (std::size_t{table.mask} + 1 <= cached_table_slots) {
    visit_names(pictures, 0, table, &cache, visit);
    visit_names(sounds, picture_count, table, &cache, visit);
    return;
  }
  const auto table_facts = [&](const NameList& list, std::uint32_t index) {
    bool in_ascii;
    NameFacts facts = facts_in_ascii(list.bytes.items, index == 0 ? 0 : list.ends.items[index - 1],
                                     list.ends.items[index], &in_ascii);
    if (!in_ascii) return facts_of_one_outside_ascii(list, index, &cache);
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
    for (std::uint32_t id = first; id < last; ++id) visit(id, found[id - first], table);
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
  // The table's view handed in by the loop over names, which keeps it in
  // registers: captured, it was read again after each store to a slot.
  for_each_name_facts(view, pictures, sounds, [&](std::uint32_t id, const NameFacts& facts, const TableView& table) {
    if (facts.to_check) checked_for_characters.push_back(id);
    if (facts.suffixed) survey.suffixed_names.push_back(id);
    const std::uint32_t first = find_or_add(table, facts.hash, id, [&](std::uint32_t other) {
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
