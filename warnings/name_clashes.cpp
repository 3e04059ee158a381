#include "name_clashes.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// The bytes of `text` from `offset`, eight at most (zeros after the end),
// with a-z read as A-Z: all eight at once, since this runs over every name.
std::uint64_t folded_word(std::string_view text, std::size_t offset) {
  std::uint64_t word = 0;
  const std::size_t left = text.size() - offset;
  if (left >= 8) {
    std::memcpy(&word, text.data() + offset, 8);  // one load
  } else {
    for (std::size_t i = 0; i < left; ++i)
      word |= std::uint64_t{static_cast<unsigned char>(text[offset + i])} << (8 * i);
  }
  const std::uint64_t ones = 0x0101010101010101u;
  const std::uint64_t high_bits = ones * 0x80;
  const std::uint64_t low_bits = word & ~high_bits;  // no carry can cross a byte below
  const std::uint64_t from_a = low_bits + ones * (0x80 - 'a');
  const std::uint64_t past_z = low_bits + ones * (0x80 - 'z' - 1);
  const std::uint64_t lower = from_a & ~past_z & ~word & high_bits;  // the bytes a-z
  return word ^ (lower >> 2);                                        // clear their 0x20 bit
}

bool equal_folded(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t offset = 0; offset < a.size(); offset += 8) {
    if (folded_word(a, offset) != folded_word(b, offset)) return false;
  }
  return true;
}

std::uint64_t folded_hash(std::string_view name) {
  std::uint64_t hash = name.size();
  for (std::size_t offset = 0; offset < name.size(); offset += 8) {
    hash = (hash ^ folded_word(name, offset)) * 0x9E3779B97F4A7C15u;
    hash ^= hash >> 32;
  }
  return hash;
}

}  // namespace

std::vector<std::vector<std::uint32_t>> case_clash_groups(const NameList& pictures, const NameList& sounds) {
  const std::size_t count = name_count(pictures) + name_count(sounds);
  std::vector<std::vector<std::uint32_t>> groups;
  if (count < 2) return groups;

  // Open addressing over a table at most half full. A slot holds id + 1 in
  // its low `bits` bits, or 0 when free, and bits of the hash above them, so
  // that most names that merely share a slot are told apart without being
  // read. Only an asset whose folded name is already there is kept aside,
  // with the first one of that name: clashes are rare.
  int bits = 1;
  while ((std::size_t{1} << bits) < 2 * count) ++bits;
  const std::size_t mask = (std::size_t{1} << bits) - 1;
  const std::uint32_t id_mask = static_cast<std::uint32_t>((std::uint64_t{1} << bits) - 1);
  std::vector<std::uint32_t> slots(mask + 1, 0);
  std::vector<std::pair<std::uint32_t, std::uint32_t>> repeats;  // (first id, later id)
  for (std::uint32_t id = 0; id < count; ++id) {
    const std::string_view name = asset_name(pictures, sounds, id);
    const std::uint64_t hash = folded_hash(name) * 0x9E3779B97F4A7C15u;  // top bits best mixed
    std::size_t slot = static_cast<std::size_t>(hash >> (64 - bits));
    const std::uint32_t tag = static_cast<std::uint32_t>(hash) & ~id_mask;
    for (;; slot = (slot + 1) & mask) {
      if (slots[slot] == 0) {
        slots[slot] = tag | (id + 1);
        break;
      }
      if ((slots[slot] & ~id_mask) != tag) continue;
      const std::uint32_t first = (slots[slot] & id_mask) - 1;
      if (equal_folded(name, asset_name(pictures, sounds, first))) {
        repeats.emplace_back(first, id);
        break;
      }
    }
  }
  slots = std::vector<std::uint32_t>();

  std::stable_sort(repeats.begin(), repeats.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (std::size_t i = 0; i < repeats.size(); ++i) {
    if (i == 0 || repeats[i].first != repeats[i - 1].first) groups.push_back({repeats[i].first});
    groups.back().push_back(repeats[i].second);
  }
  return groups;
}
