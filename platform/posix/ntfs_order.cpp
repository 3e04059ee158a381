#include "ntfs_order.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "ascii_case.h"
#include "byte_words.h"
#include "growing_array.h"
#include "ntfs_fold.h"
#include "upcase_table.h"

namespace {

constexpr std::size_t word_size = 8;

// The units of two names compared in turn, through the table when `folded`,
// from `start`, where both names' units begin anew.
int compare_units(const char* x, std::size_t x_length, const char* y, std::size_t y_length, bool folded,
                  std::size_t start) {
  UnitReader a{x, x_length, start}, b{y, y_length, start};
  for (;;) {
    std::uint16_t u = next_unit(&a), v = next_unit(&b);
    if (folded) {
      u = upcase_unit(u);
      v = upcase_unit(v);
    }
    if (u != v) return u < v ? -1 : 1;
    if (u == 0) return 0;
  }
}

// Stands for a unit that upper_unit_at does not read.
constexpr std::uint32_t unread_unit = 0x10000;

// The upper case of the first unit of the character at byte `at` of a kept
// name (0 at its end), where the character is ASCII, of two bytes or of
// three in a range without case; unread_unit for any other. The padding
// after the name may be read.
inline std::uint32_t upper_unit_at(const char* name, std::size_t at) {
  const unsigned byte = static_cast<unsigned char>(name[at]);
  if (byte < 0x80) return static_cast<unsigned char>(ascii_upper(static_cast<char>(byte)));
  const unsigned next = static_cast<unsigned char>(name[at + 1]);
  if ((next & 0xC0) != 0x80) return unread_unit;
  if (byte >= 0xC2 && byte <= 0xDF) {
    return upcase_unit(static_cast<std::uint16_t>((byte & 0x1Fu) << 6 | (next & 0x3Fu)));
  }
  const unsigned last = static_cast<unsigned char>(name[at + 2]);
  if ((byte & 0xF0) == 0xE0 && (last & 0xC0) == 0x80 && is_caseless_three_byte_group(byte, next)) {
    return (byte & 0x0Fu) << 12 | (next & 0x3Fu) << 6 | (last & 0x3Fu);
  }
  return unread_unit;
}

// Two names compared unit by unit from `start`, where a character begins
// in both: out of line, so that the quick look below only jumps to it
// at its end and holds nothing across a call.
[[gnu::noinline]] bool comes_before_from_unit(const char* x, std::size_t x_length, const char* y, std::size_t y_length,
                                              std::size_t start) {
  const int by_folded = compare_units(x, x_length, y, y_length, true, start);
  if (by_folded != 0) return by_folded < 0;
  return compare_units(x, x_length, y, y_length, false, start) < 0;
}

// Two names compared unit by unit from the character that holds byte
// `start`, the first where they differ: out of line, so that the look for
// that byte keeps few registers.
[[gnu::noinline]] bool comes_before_by_units(const char* x, std::size_t x_length, const char* y, std::size_t y_length,
                                             std::size_t start) {
  const auto continues = [](char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; };
  while (start > 0 && (continues(x[start]) || continues(y[start]))) --start;
  // A character begins at `start` in both names, and the bytes before it
  // give both the same units: where the upper cases of the units there
  // differ, as they do but for names that differ in case, they decide.
  const std::uint32_t u = upper_unit_at(x, start), v = upper_unit_at(y, start);
  if (u != v && u != unread_unit && v != unread_unit) return u < v;
  return comes_before_from_unit(x, x_length, y, y_length, start);
}

// Folded forms first, then the plain units, so that names differing only in
// case still come in one fixed order, for two names whose keys are equal.
// No name holds a NUL, so the padding puts a name before any longer name it
// begins.
[[gnu::noinline]] bool comes_before_past_keys(const NameBlocks& blocks, const SortableName& a, const SortableName& b) {
  const char* x = kept_bytes(blocks, a);
  const char* y = kept_bytes(blocks, b);
  if (!a.only_ascii || !b.only_ascii) {
    // Bytes the two names share give the same units: the comparison starts
    // at the last place where a character begins in both. Every byte but a
    // continuation byte (10xxxxxx) begins a character or is one alone.
    // The first byte that differs, looked for through the padding (a
    // shorter name's NUL differs from the longer name's byte there).
    std::size_t start = 0;
    const std::size_t shorter = std::min(a.length, b.length);
    const std::size_t padded = padded_size(shorter);
#if defined(__SSE2__)
    // Sixteen bytes at a time: from a place below the padding's end they
    // reach at most a word past it, into the next name or the block's slack.
    for (; start < padded; start += 2 * word_size) {
      const __m128i same = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(x + start)),
                                          _mm_loadu_si128(reinterpret_cast<const __m128i*>(y + start)));
      const unsigned differs = ~static_cast<unsigned>(_mm_movemask_epi8(same)) & 0xFFFFu;
      if (differs != 0) {
        start += static_cast<std::size_t>(__builtin_ctz(differs));
        break;
      }
    }
#else
    for (; start < padded; start += word_size) {
      const std::uint64_t differs = load_big_endian_word(x + start) ^ load_big_endian_word(y + start);
      if (differs != 0) {
        start += static_cast<std::size_t>(__builtin_clzll(differs)) / 8;
        break;
      }
    }
#endif
    start = std::min(start, shorter);
    if (start < shorter) {
      const unsigned p = static_cast<unsigned char>(x[start]), q = static_cast<unsigned char>(y[start]);
      // Two bytes of ASCII begin a unit each, whatever came before them in
      // both names alike: where their upper cases differ, they decide.
      if (p < 0x80 && q < 0x80) {
        const char u = ascii_upper(x[start]), v = ascii_upper(y[start]);
        if (u != v) return u < v;
      }
      // Against a byte that leads a character outside ASCII, neither byte
      // continues one: a character begins here in both names, and the
      // unit in ASCII comes first, as no other upper-cases into ASCII.
      if ((p < 0x80) != (q < 0x80) && std::max(p, q) >= 0xC0) return p < 0x80;
    }
    return comes_before_by_units(x, a.length, y, b.length, start);
  }
  // Names in ASCII, a word at a time: a unit is a byte, its upper case the
  // byte with a-z made A-Z.
  const std::size_t shared = std::min(padded_size(a.length), padded_size(b.length)) / word_size;
  for (std::size_t i = 2; i < shared; ++i) {
    std::uint64_t u = ascii_upper_word(load_big_endian_word(x + i * word_size)), v = ascii_upper_word(load_big_endian_word(y + i * word_size));
    if (u != v) return u < v;
  }
  // Equal folded words mean equal lengths: a shorter name's padding would
  // have met the longer name's bytes, none of which is a NUL.
  return std::memcmp(x, y, a.length) < 0;
}

inline bool comes_before(const NameBlocks& blocks, const SortableName& a, const SortableName& b) {
  if (a.key[0] != b.key[0]) return a.key[0] < b.key[0];
  if (a.key[1] != b.key[1]) return a.key[1] < b.key[1];
  return comes_before_past_keys(blocks, a, b);
}

// Byte `place` (0 to 15) of a key, in the order the key compares.
unsigned key_byte(const SortableName& name, unsigned place) {
  return static_cast<unsigned>(name.key[place / word_size] >> (56 - 8 * (place % word_size))) & 0xff;
}

// From this many names on, a pass looks over all 256 buckets.
constexpr std::size_t many_names = 512;

// Up to this many names, insertion beats another pass of buckets.
constexpr std::size_t few_names = 32;

// A record's bytes as plain words, which the compiler keeps in registers
// as it would not a record with a bit field, while a pass carries it.
struct RecordBits {
  std::uint64_t first, second, third;
};
static_assert(sizeof(SortableName) == 3 * sizeof(std::uint64_t), "a record is three words");

RecordBits record_bits(const SortableName& name) {
  const char* const bytes = reinterpret_cast<const char*>(&name);
  RecordBits bits;
  std::memcpy(&bits.first, bytes, sizeof bits.first);
  std::memcpy(&bits.second, bytes + 8, sizeof bits.second);
  std::memcpy(&bits.third, bytes + 16, sizeof bits.third);
  return bits;
}

void put_record_bits(SortableName* name, const RecordBits& bits) {
  char* const bytes = reinterpret_cast<char*>(name);
  std::memcpy(bytes, &bits.first, sizeof bits.first);
  std::memcpy(bytes + 8, &bits.second, sizeof bits.second);
  std::memcpy(bytes + 16, &bits.third, sizeof bits.third);
}

// Names in order by insertion: a run this short is nearly all the cost of
// its comparisons. A name found after the one before it, as many are, is
// not moved; one that moves is carried in registers, its key words
// compared in turn with those of the names it passes.
void sort_by_insertion(const NameBlocks& blocks, SortableName* names, std::size_t count) {
  if (count < 2) return;
  SortableName* const last = names + count;
  for (SortableName* item = names + 1; item < last; ++item) {
    if (!comes_before(blocks, *item, item[-1])) continue;
    const RecordBits moving = record_bits(*item);
    const std::uint64_t first = item->key[0], second = item->key[1];
    SortableName* hole = item;
    for (;;) {
      put_record_bits(hole, record_bits(hole[-1]));
      if (--hole == names) break;
      const SortableName& before = hole[-1];
      if (first != before.key[0]) {
        if (first > before.key[0]) break;
      } else if (second != before.key[1]) {
        if (second > before.key[1]) break;
      } else {
        // The record's place and length in memory only where the names
        // are read, which is all of it that is read there.
        SortableName tied;
        std::memcpy(reinterpret_cast<char*>(&tied) + 2 * word_size, &moving.third, sizeof moving.third);
        if (!comes_before_past_keys(blocks, tied, before)) break;
      }
    }
    put_record_bits(hole, moving);
  }
}

// Where byte `place` (0 to 15) of a record's key lies in its memory, so
// that a pass reads the byte alone rather than its word shifted.
std::size_t key_byte_offset(unsigned place) {
  const std::size_t in_word = place % word_size;
  return offsetof(SortableName, key) + place / word_size * word_size +
         (little_endian_machine ? word_size - 1 - in_word : in_word);
}

// Byte `at` of a record, a place given by key_byte_offset.
unsigned record_byte(const SortableName* name, std::size_t at) {
  return reinterpret_cast<const unsigned char*>(name)[at];
}

// Counts the names in each bucket by byte `place` of their keys, two names
// a step.
void count_by_byte(std::uint32_t* sizes, const SortableName* names, std::size_t count, unsigned place) {
  const std::size_t at = key_byte_offset(place);
  const SortableName* name = names;
  const SortableName* const pairs_end = names + count / 2 * 2;
  for (; name != pairs_end; name += 2) {
    ++sizes[record_byte(name, at)];
    ++sizes[record_byte(name + 1, at)];
  }
  if (name != names + count) ++sizes[record_byte(name, at)];
}

// Where the keys of some names first differ: the byte (0 to 15, or 16
// where they are all equal), and the bits in which its values differ.
struct KeySpread {
  unsigned place;
  unsigned bits;
};

KeySpread first_difference(const SortableName* names, std::size_t count) {
  std::uint64_t differs[2] = {0, 0};
#if defined(__SSE2__)
  // Both key words at once, two names a step, or'd apart so that the loop's
  // own instructions are shared by two names.
  const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(names[0].key));
  __m128i odd = _mm_setzero_si128(), even = _mm_setzero_si128();
  const SortableName* name = names + 1;
  const SortableName* const pairs_end = name + (count - 1) / 2 * 2;
  for (; name != pairs_end; name += 2) {
    odd = _mm_or_si128(odd, _mm_xor_si128(first, _mm_loadu_si128(reinterpret_cast<const __m128i*>(name[0].key))));
    even = _mm_or_si128(even, _mm_xor_si128(first, _mm_loadu_si128(reinterpret_cast<const __m128i*>(name[1].key))));
  }
  if (name != names + count) {
    odd = _mm_or_si128(odd, _mm_xor_si128(first, _mm_loadu_si128(reinterpret_cast<const __m128i*>(name->key))));
  }
  const __m128i all = _mm_or_si128(odd, even);
  std::memcpy(differs, &all, sizeof differs);
#else
  for (std::size_t i = 1; i < count; ++i) {
    differs[0] |= names[i].key[0] ^ names[0].key[0];
    differs[1] |= names[i].key[1] ^ names[0].key[1];
  }
#endif
  for (unsigned word = 0; word < 2; ++word) {
    if (differs[word] != 0) {
      const unsigned byte = static_cast<unsigned>(__builtin_clzll(differs[word])) / 8;
      return {word * static_cast<unsigned>(word_size) + byte,
              static_cast<unsigned>(differs[word] >> (56 - 8 * byte)) & 0xff};
    }
  }
  return {2 * word_size, 0};
}

// Names still to be sorted by their keys from byte `place` on; from byte 16
// on, their keys are equal.
struct KeyRun {
  SortableName* names;
  std::size_t count;
  unsigned place;
};

// From this many names outside ASCII that tie on their keys, making each
// name's whole folded form once beats decoding the names at every comparison.
constexpr std::size_t whole_forms_least = 64;

// A long run of names outside ASCII that tie on their keys: each name's
// whole folded form is made once, and the forms compared as bytes, rather
// than decoding both names again at every comparison.
void sort_by_whole_forms(const NameBlocks& blocks, SortableName* names, std::size_t count) {
  struct Formed {
    SortableName name;
    std::size_t form;  // where its folded form starts in `forms`
    std::size_t size;
  };
  GrowingArray<Formed> formed;
  GrowingArray<unsigned char> forms;
  for (std::size_t i = 0; i < count; ++i) {
    const SortableName& name = names[i];
    const std::size_t room = 3 * std::size_t{name.length} + 3;
    ensure_room(&forms, room);
    const std::size_t size =
        write_padded_folded_form(kept_bytes(blocks, name), name.length, room, forms.items + forms.count);
    const Formed one{name, forms.count, size};
    append(&formed, &one, 1);
    forms.count += size;
  }
  std::sort(formed.items, formed.items + count, [&](const Formed& a, const Formed& b) {
    const int by_form = std::memcmp(forms.items + a.form, forms.items + b.form, std::min(a.size, b.size));
    if (by_form != 0) return by_form < 0;
    if (a.size != b.size) return a.size < b.size;
    return compare_units(kept_bytes(blocks, a.name), a.name.length, kept_bytes(blocks, b.name), b.name.length,
                         false, 0) < 0;
  });
  for (std::size_t i = 0; i < count; ++i) names[i] = formed.items[i].name;
}

// A run of names whose keys are equal, by the whole names.
void sort_ties(const NameBlocks& blocks, SortableName* names, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) __builtin_prefetch(kept_bytes(blocks, names[i]));
  if (count >= whole_forms_least && !std::all_of(names, names + count, [](const SortableName& n) { return n.only_ascii; })) {
    sort_by_whole_forms(blocks, names, count);
  } else {
    std::sort(names, names + count, [&](const SortableName& a, const SortableName& b) { return comes_before(blocks, a, b); });
  }
}

}  // namespace

// Starts the block a name of `size` bytes goes in, unless the name would not
// fit in one or the block would start past what a record can count: every
// place in the blocks is then below 4 GiB.
void start_block(NameBlocks* blocks, std::size_t size) {
  if (size > name_block_size || blocks->blocks.size() > kept_names_most / name_block_size) throw std::bad_alloc();
  const std::size_t grown =
      blocks->blocks.empty()
          ? first_name_block_size
          : std::min(2 * static_cast<std::size_t>(blocks->end - blocks->blocks.back().get()), name_block_size);
  const std::size_t block_size = std::max(grown, size);
  // Owned before the list grows, which may run out of memory too.
  std::unique_ptr<char[]> block(new char[block_size + name_block_slack]);
  blocks->blocks.push_back(std::move(block));
  blocks->free = blocks->blocks.back().get();
  blocks->end = blocks->free + block_size;
  blocks->place_bias =
      reinterpret_cast<std::uintptr_t>(blocks->free) - (blocks->blocks.size() - 1) * name_block_size;
}

SortableName keep_name(NameBlocks* blocks, const char* name, std::size_t length) {
  const std::size_t size = padded_size(length);
  if (size > last_block_room(*blocks)) start_block(blocks, size);
  SortableName record;
  keep_in_last_block(blocks, name, length, size, &record);
  return record;
}

// The block first: the order array, made after it, can then grow in place
// at the heap's top for as long as the block holds the names. Out of memory
// leaves the order as it was.
void keep_name_making_room(NameBlocks* blocks, GrowingArray<SortableName>* order, const char* name,
                           std::size_t length) {
  const SortableName kept = keep_name(blocks, name, length);
  ensure_room(order, 1);
  order->items[order->count++] = kept;
}

void sort_in_ntfs_order(const NameBlocks& blocks, SortableName* names, std::size_t count) {
  // Each pass moves a run's names into buckets by the first byte of their
  // keys that differs among them, so that bytes the names share cost one
  // look, and only the buckets that byte's values span are counted. The runs
  // left wait on the heap rather than in a recursion, which a small stack
  // (ulimit -s 64) would not hold for every byte of the keys.
  // Zero between passes; three more than the buckets, always zero, so that
  // the buckets can be looked over four at a time from any of them.
  std::uint32_t sizes[256 + 3] = {};
  GrowingArray<KeyRun> pending;
  KeyRun run{names, count, 0};
  for (;;) {
    if (run.count <= few_names) {
      sort_by_insertion(blocks, run.names, run.count);
    } else if (run.place >= 2 * word_size) {
      sort_ties(blocks, run.names, run.count);
    } else {
      SortableName* const here = run.names;
      const std::size_t n = run.count;
      // The first pass counts byte 0, which most names do not share; a run
      // split off by a pass often shares bytes past the one that split it
      // (a common prefix), so that its keys are first looked over for
      // where they differ, rather than a byte they all share counted.
      unsigned place = 0, low = 255, high = 0;
      bool counted = false;
      if (run.place == 0) {
        if (n > many_names) {
          // So many names that the buckets they leave empty cost less to
          // pass over than the bounds of the filled ones to track.
          count_by_byte(sizes, here, n, 0);
          low = key_byte(here[0], 0);
          counted = sizes[low] != n;
          if (counted) {
            low = 0;
            high = 255;
          }
        } else {
          for (std::size_t i = 0; i < n; ++i) {
            const unsigned b = key_byte(here[i], 0);
            ++sizes[b];
            low = std::min(low, b);
            high = std::max(high, b);
          }
          counted = low != high;
        }
        // One bucket holds them all: on to the first byte where they differ.
        if (!counted) sizes[low] = 0;
      }
      if (!counted) {
        // The byte's values differ only in the spread's bits: they lie
        // between the bits they share and those with every spread bit set,
        // with no bounds tracked name by name.
        const KeySpread spread = first_difference(here, n);
        place = spread.place;
        if (place < 2 * word_size) {
          count_by_byte(sizes, here, n, place);
          low = key_byte(here[0], place) & ~spread.bits;
          high = low | spread.bits;
        }
      }
      if (place >= 2 * word_size) {
        sort_ties(blocks, here, n);
      } else {
        // One look over the buckets the byte's values span: where each
        // begins and ends, which hold names, and the runs left to sort
        // (byte 0 ends a key: the names in its bucket have equal keys).
        // Places kept as pointers, so that a step of the moves below needs
        // no multiplication to find a record.
        SortableName* next[256];
        SortableName* end[256];
        unsigned char filled[256];
        unsigned filled_count = 0;
        SortableName* at = here;
        const std::size_t pending_before = pending.count;
        // Most of the span is empty buckets, passed over four at a time.
        for (unsigned four = low; four <= high; four += 4) {
          std::uint64_t pairs[2];
          std::memcpy(pairs, sizes + four, sizeof pairs);
          if ((pairs[0] | pairs[1]) == 0) continue;
          for (unsigned b = four; b < four + 4; ++b) {
            const std::size_t size = sizes[b];
            if (size == 0) continue;
            sizes[b] = 0;
            filled[filled_count++] = static_cast<unsigned char>(b);
            next[b] = at;
            if (size > few_names) {
              const KeyRun bucket{at, size, static_cast<unsigned>(b == 0 ? 2 * word_size : place + 1)};
              append(&pending, &bucket, 1);
            }
            at += size;
            end[b] = at;
          }
        }
        // Byte `place` read from the names in place: a byte picked by
        // number from a record held in registers would send it through the
        // stack at every step.
        const std::size_t byte_at = key_byte_offset(place);
        if (filled_count == 2) {
          // Two buckets: each name of the second found in the first's
          // place is swapped with one of the first found past it, and the
          // names in their places are only looked at.
          const unsigned b = filled[0];
          SortableName* left = here;
          SortableName* right = end[b];
          for (;; ++left, ++right) {
            while (left != end[b] && record_byte(left, byte_at) == b) ++left;
            if (left == end[b]) break;
            while (record_byte(right, byte_at) != b) ++right;
            const RecordBits found = record_bits(*right);
            put_record_bits(right, record_bits(*left));
            put_record_bits(left, found);
          }
        }
        // Once every other bucket holds its names, the last one does too.
        for (unsigned i = 0; filled_count > 2 && i + 1 < filled_count; ++i) {
          const unsigned b = filled[i];
          while (next[b] < end[b]) {
            // Carry the name at the bucket's next place to its own bucket,
            // and the one found there on, until one belongs here.
            // Two steps at a time, the two records taking turns, so that
            // none is copied from register to register at each step.
            RecordBits moving = record_bits(*next[b]);
            unsigned d = record_byte(next[b], byte_at);
            while (d != b) {
              SortableName* slot = next[d]++;
              const unsigned e = record_byte(slot, byte_at);
              const RecordBits found = record_bits(*slot);
              put_record_bits(slot, moving);
              if (e == b) {
                moving = found;
                break;
              }
              slot = next[e]++;
              d = record_byte(slot, byte_at);
              moving = record_bits(*slot);
              put_record_bits(slot, found);
            }
            put_record_bits(next[b]++, moving);
          }
        }
        // Buckets of a few names are sorted at once, rather than wait their
        // turn in the list of runs: each stretch of them between the larger
        // ones by one insertion, as a name never passes the bucket before
        // its own, whose names all come before it. One call for most
        // passes, and one comparison more for each bucket.
        if (pending.count == pending_before) {
          sort_by_insertion(blocks, here, n);
        } else {
          SortableName* stretch = here;
          SortableName* start = here;
          for (unsigned i = 0; i < filled_count; ++i) {
            SortableName* const bucket_end = end[filled[i]];
            if (static_cast<std::size_t>(bucket_end - start) > few_names) {
              sort_by_insertion(blocks, stretch, static_cast<std::size_t>(start - stretch));
              stretch = bucket_end;
            }
            start = bucket_end;
          }
          sort_by_insertion(blocks, stretch, static_cast<std::size_t>(start - stretch));
        }
      }
    }
    if (pending.count == 0) return;
    run = pending.items[--pending.count];
  }
}
