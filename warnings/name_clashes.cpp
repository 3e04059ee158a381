#include "name_clashes.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "ascii_case.h"
#include "ntfs_fold.h"

namespace {

constexpr std::uint64_t high_bits = 0x8080808080808080u;

// The bytes of `text` from `offset`, eight at most (zeros after the end).
std::uint64_t word_at(std::string_view text, std::size_t offset) {
  std::uint64_t word = 0;
  const std::size_t left = text.size() - offset;
  if (left >= 8) {
    std::memcpy(&word, text.data() + offset, 8);  // one load
  } else {
    for (std::size_t i = 0; i < left; ++i)
      word |= std::uint64_t{static_cast<unsigned char>(text[offset + i])} << (8 * i);
  }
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

// The hash of `text`, with a-z read as A-Z; `seen` gets the bits set in
// any byte.
std::uint64_t word_hash(std::string_view text, std::uint64_t* seen) {
  std::uint64_t hash = text.size();
  for (std::size_t offset = 0; offset < text.size(); offset += 8) {
    const std::uint64_t word = word_at(text, offset);
    *seen |= word;
    hash = (hash ^ ascii_upper_word(word)) * 0x9E3779B97F4A7C15u;
    hash ^= hash >> 32;
  }
  return hash;
}

// The hash of names equal_folded takes as one. The folded form of a name
// in ASCII is its bytes with a-z read as A-Z.
std::uint64_t folded_hash(std::string_view name) {
  std::uint64_t seen = 0;
  const std::uint64_t hash = word_hash(name, &seen);
  if ((seen & high_bits) == 0) return hash;
  unsigned char room[form_room];
  std::string spare;
  return word_hash(ntfs_folded(name, room, &spare), &seen);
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

// Calls visit(id, hash) for each id below `count` in order, with the hash
// of name_for_id(id). The table is far larger than the cache and each first probe
// would miss: hashes are worked out some names ahead, and their slots asked
// for.
template <typename NameForId, typename HashOf, typename Visit>
void for_each_hashed(const NameTable& table, std::uint32_t count, NameForId name_for_id, HashOf hash_of,
                     Visit visit) {
  constexpr std::uint32_t ahead = 16;
  std::uint64_t hashes[ahead];
  const auto hash_ahead = [&](std::uint32_t id) {
    if (id >= count) return;
    hashes[id % ahead] = table_hash(hash_of(name_for_id(id)));
    __builtin_prefetch(&table.slots[first_slot(table, hashes[id % ahead])]);
  };
  for (std::uint32_t id = 0; id < ahead; ++id) hash_ahead(id);
  for (std::uint32_t id = 0; id < count; ++id) {
    const std::uint64_t hash = hashes[id % ahead];
    hash_ahead(id + ahead);
    visit(id, hash);
  }
}

// The id of the first name in `table` for which `same(id)` holds, among
// those of the name's hash (table_hash); when there is none, `id` is added
// (unless it is no_id) and no_id returned.
template <typename Same>
std::uint32_t find_or_add(NameTable* table, std::uint64_t hash, std::uint32_t id, Same same) {
  const std::uint32_t tag = static_cast<std::uint32_t>(hash) & ~table->id_mask;
  for (std::size_t slot = first_slot(*table, hash);; slot = (slot + 1) & table->mask) {
    const std::uint32_t held = table->slots[slot];
    if (held == 0) {
      if (id != no_id) table->slots[slot] = tag | (id + 1);
      return no_id;
    }
    if ((held & ~table->id_mask) == tag && same((held & table->id_mask) - 1)) return (held & table->id_mask) - 1;
  }
}

}  // namespace

std::vector<std::vector<std::uint32_t>> case_clash_groups(const NameList& pictures, const NameList& sounds) {
  const std::size_t count = name_count(pictures) + name_count(sounds);
  std::vector<std::vector<std::uint32_t>> groups;
  if (count < 2) return groups;

  // Only an asset whose folded name is already there is kept aside, with
  // the first one of that name: clashes are rare.
  NameTable table = name_table(count);
  std::vector<std::pair<std::uint32_t, std::uint32_t>> repeats;  // (first id, later id)
  const auto name_for_id = [&](std::uint32_t id) { return asset_name(pictures, sounds, id); };
  for_each_hashed(table, static_cast<std::uint32_t>(count), name_for_id, folded_hash,
                  [&](std::uint32_t id, std::uint64_t hash) {
                    const std::string_view name = name_for_id(id);
                    const std::uint32_t first = find_or_add(
                        &table, hash, id, [&](std::uint32_t other) { return equal_folded(name, name_for_id(other)); });
                    if (first != no_id) repeats.emplace_back(first, id);
                  });
  table = NameTable{};

  std::stable_sort(repeats.begin(), repeats.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (std::size_t i = 0; i < repeats.size(); ++i) {
    if (i == 0 || repeats[i].first != repeats[i - 1].first) groups.push_back({repeats[i].first});
    groups.back().push_back(repeats[i].second);
  }
  return groups;
}

