#include "find_file.h"

#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "growing_array.h"
#include "upcase_table.h"
#include "utf8.h"

namespace {

// Names are kept once, in large blocks: each is padded with NULs to whole
// words of eight bytes, with at least one NUL, so that it is terminated and
// can be compared a word at a time. Blocks never move, so the listing grows
// without copying what it holds.
constexpr std::size_t word_size = 8;
constexpr std::size_t block_size = std::size_t{1} << 20;

// One listed name: where it lies, and the first 16 bytes of its folded form
// (below), so that most comparisons of the sort never touch the blocks.
struct ListedName {
  std::uint64_t key[2];
  std::uint32_t offset;          // block number * block_size + place in the block
  std::uint32_t length : 31;
  std::uint32_t only_ascii : 1;  // no byte of 0x80 or above
};

// A search holds the whole listing, read and sorted when it starts.
struct Search {
  std::vector<std::unique_ptr<char[]>> blocks;
  std::size_t used = block_size;  // of the last block
  GrowingArray<ListedName> order;  // grows without copying, see growing_array.h
  std::size_t next = 0;
};

std::size_t padded_size(std::size_t length) { return (length / word_size + 1) * word_size; }

char* place_of(const Search& search, std::uint32_t offset) {
  return search.blocks[offset / block_size].get() + offset % block_size;
}

const char* name_of(const Search& search, const ListedName& listed) { return place_of(search, listed.offset); }

// Eight bytes read so that comparing the numbers compares the bytes in order.
std::uint64_t word_at(const char* bytes) {
  std::uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  word = __builtin_bswap64(word);
#endif
  return word;
}

constexpr std::uint64_t ones = 0x0101010101010101u;

// Every byte a-z of the word made A-Z, all eight at once; bytes of 0x80 and
// above stay as they are.
std::uint64_t folded(std::uint64_t word) {
  const std::uint64_t low = word & (0x7f * ones);
  const std::uint64_t from_a = low + (0x80 - 'a') * ones;      // top bit: byte >= 'a'
  const std::uint64_t past_z = low + (0x80 - 'z' - 1) * ones;  // top bit: byte > 'z'
  const std::uint64_t lower = from_a & ~past_z & ~word & (0x80 * ones);
  return word - (lower >> 2);
}

// The order is NTFS's: the names' UTF-16 code units, each through the
// upper-case table, then the plain units. A byte that is not part of UTF-8
// (no NTFS name holds one) counts as the unit 0xDC00 plus the byte, among the
// low surrogates. Reads a name's units one at a time; 0 at its end.
struct UnitReader {
  const char* name;
  std::size_t length;
  std::size_t at = 0;
  std::uint16_t pending = 0;  // the low surrogate of a character past U+FFFF
};

std::uint16_t next_unit(UnitReader* reader) {
  if (reader->pending != 0) {
    std::uint16_t unit = reader->pending;
    reader->pending = 0;
    return unit;
  }
  if (reader->at >= reader->length) return 0;
  // ASCII and the letters of two and three bytes (Latin, Greek, Cyrillic,
  // CJK) without the general decoding.
  const auto byte = [reader](std::size_t i) { return static_cast<unsigned char>(reader->name[reader->at + i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) {
    ++reader->at;
    return lead;
  }
  if (lead >= 0xC2 && lead <= 0xDF && reader->at + 1 < reader->length && (byte(1) & 0xC0) == 0x80) {
    const std::uint16_t unit = static_cast<std::uint16_t>((lead & 0x1F) << 6 | (byte(1) & 0x3F));
    reader->at += 2;
    return unit;
  }
  if (lead >= 0xE0 && lead <= 0xEF && reader->at + 2 < reader->length && (byte(1) & 0xC0) == 0x80 &&
      (byte(2) & 0xC0) == 0x80) {
    const std::uint16_t unit = static_cast<std::uint16_t>((lead & 0x0F) << 12 | (byte(1) & 0x3F) << 6 | (byte(2) & 0x3F));
    // Not a longer form of a shorter character, nor a surrogate.
    if (unit >= 0x800 && (unit < 0xD800 || unit > 0xDFFF)) {
      reader->at += 3;
      return unit;
    }
  }
  Utf8Char c = utf8_char_at(std::string_view(reader->name, reader->length), reader->at);
  if (c.length == 0) return static_cast<std::uint16_t>(0xDC00 + static_cast<unsigned char>(reader->name[reader->at++]));
  reader->at += c.length;
  if (c.code_point < 0x10000) return static_cast<std::uint16_t>(c.code_point);
  reader->pending = static_cast<std::uint16_t>(0xDC00 + ((c.code_point - 0x10000) & 0x3FF));
  return static_cast<std::uint16_t>(0xD800 + ((c.code_point - 0x10000) >> 10));
}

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

// A name's folded form is its folded units, each written as UTF-8 writes a
// code point of that value (a surrogate takes three bytes): bytes that sort
// as the units do, and for a name in ASCII its bytes with a-z made A-Z.
// Writes the form until at least `wanted` bytes are written or the name ends
// (up to two bytes past `wanted`), and returns its size. The whole form of a
// name takes at most three bytes per byte of the name.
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

// The key holds the form's first 16 bytes, padded with NULs.
void fill_key(const char* name, std::size_t length, std::uint64_t key[2]) {
  unsigned char form[2 * word_size + 2] = {};
  write_folded_form(name, length, 2 * word_size, form);
  key[0] = word_at(reinterpret_cast<const char*>(form));
  key[1] = word_at(reinterpret_cast<const char*>(form + word_size));
}

// Folded forms first, then the plain units, so that names differing only in
// case still come in one fixed order. No name holds a NUL, so the padding
// puts a name before any longer name it begins.
bool comes_before(const Search& search, const ListedName& a, const ListedName& b) {
  if (a.key[0] != b.key[0]) return a.key[0] < b.key[0];
  if (a.key[1] != b.key[1]) return a.key[1] < b.key[1];
  const char* x = name_of(search, a);
  const char* y = name_of(search, b);
  if (!a.only_ascii || !b.only_ascii) {
    // Bytes the two names share give the same units: the comparison starts
    // at the last place where a character begins in both. Every byte but a
    // continuation byte (10xxxxxx) begins a character or is one alone.
    std::size_t start = 0;
    const std::size_t shorter = std::min(a.length, b.length);
    while (start + word_size <= shorter && word_at(x + start) == word_at(y + start)) start += word_size;
    while (start < shorter && x[start] == y[start]) ++start;
    const auto continues = [](char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; };
    while (start > 0 && (continues(x[start]) || continues(y[start]))) --start;
    int by_folded = compare_units(x, a.length, y, b.length, true, start);
    if (by_folded != 0) return by_folded < 0;
    return compare_units(x, a.length, y, b.length, false, start) < 0;
  }
  // Names in ASCII, a word at a time: a unit is a byte, its upper case the
  // byte with a-z made A-Z.
  const std::size_t shared = std::min(padded_size(a.length), padded_size(b.length)) / word_size;
  for (std::size_t i = 2; i < shared; ++i) {
    std::uint64_t u = folded(word_at(x + i * word_size)), v = folded(word_at(y + i * word_size));
    if (u != v) return u < v;
  }
  // Equal folded words mean equal lengths: a shorter name's padding would
  // have met the longer name's bytes, none of which is a NUL.
  return std::memcmp(x, y, a.length) < 0;
}

// Room for a name of `length` bytes and its padding, in the last block or a
// new one.
std::uint32_t make_room(Search* search, std::size_t length) {
  std::size_t size = padded_size(length);
  if (search->used + size > block_size) {
    search->blocks.emplace_back(new char[block_size]);
    search->used = 0;
  }
  std::size_t offset = (search->blocks.size() - 1) * block_size + search->used;
  search->used += size;
  return static_cast<std::uint32_t>(offset);
}

// "." and ".." lead, as the Windows search yields them.
int rank(const char* name) {
  if (std::strcmp(name, ".") == 0) return 0;
  if (std::strcmp(name, "..") == 0) return 1;
  return 2;
}

// The directory a pattern names: the pattern less its final "*"; "" means
// the current directory. A slash left before the "*" keeps "/" the root.
bool directory_of(const char* pattern, std::string* directory) {
  std::size_t length = std::strlen(pattern);
  if (length == 0 || pattern[length - 1] != '*') return false;
  directory->assign(pattern, length - 1);
  if (directory->empty()) *directory = ".";
  return true;
}

bool read_listing(DIR* dir, Search* search) {
  for (;;) {
    errno = 0;
    const dirent* entry = readdir(dir);
    if (entry == nullptr) return errno == 0;
    std::size_t length = std::strlen(entry->d_name);
    ListedName listed{{0, 0}, make_room(search, length), static_cast<std::uint32_t>(length), 1};
    char* name = place_of(*search, listed.offset);
    std::memset(name + padded_size(length) - word_size, 0, word_size);
    std::memcpy(name, entry->d_name, length);
    std::uint64_t bytes_or = 0;
    for (std::size_t i = 0; i < padded_size(length); i += word_size) {
      std::uint64_t word;
      std::memcpy(&word, name + i, sizeof word);
      bytes_or |= word;
    }
    listed.only_ascii = (bytes_or & 0x80 * ones) == 0;
    if (listed.only_ascii) {
      listed.key[0] = folded(word_at(name));
      listed.key[1] = length >= word_size ? folded(word_at(name + word_size)) : 0;
    } else {
      fill_key(name, listed.length, listed.key);
    }
    append(&search->order, &listed, 1);
  }
}

bool key_before(const ListedName& a, const ListedName& b) {
  return a.key[0] != b.key[0] ? a.key[0] < b.key[0] : a.key[1] < b.key[1];
}

// Byte `place` (0 to 15) of a key, in the order the key compares.
unsigned key_byte(const ListedName& listed, unsigned place) {
  return static_cast<unsigned>(listed.key[place / word_size] >> (56 - 8 * (place % word_size))) & 0xff;
}

// Below this many names a comparison sort beats another pass of buckets.
constexpr std::size_t few_names = 64;

// Sorts names by their keys, a byte at a time from the first (a radix sort
// of the most significant byte first, moving the names into their buckets in
// place), so that the many names sharing a start are not compared over and
// over. Byte 0 ends a key: the names in its bucket have equal keys from there
// on.
void sort_by_key_bytes(ListedName* names, std::size_t count, unsigned place) {
  while (count >= few_names && place < 2 * word_size) {
    std::size_t starts[257] = {};
    for (std::size_t i = 0; i < count; ++i) ++starts[key_byte(names[i], place) + 1];
    if (starts[key_byte(names[0], place) + 1] == count) {
      // One bucket holds them all: nothing to move at this byte.
      if (key_byte(names[0], place) == 0) return;
      ++place;
      continue;
    }
    for (unsigned b = 0; b < 256; ++b) starts[b + 1] += starts[b];
    std::size_t next[256];
    std::memcpy(next, starts, sizeof next);
    for (unsigned b = 0; b < 256; ++b) {
      while (next[b] < starts[b + 1]) {
        // Carry the name at the bucket's next place to its own bucket, and
        // the one found there on, until one belongs here.
        ListedName moving = names[next[b]];
        for (unsigned d = key_byte(moving, place); d != b; d = key_byte(moving, place)) {
          std::swap(moving, names[next[d]++]);
        }
        names[next[b]++] = moving;
      }
    }
    for (unsigned b = 1; b < 256; ++b) {
      std::size_t size = starts[b + 1] - starts[b];
      if (size > 1) sort_by_key_bytes(names + starts[b], size, place + 1);
    }
    return;
  }
  if (place < 2 * word_size) std::sort(names, names + count, key_before);
}

void sort_by_keys(ListedName* names, std::size_t count) { sort_by_key_bytes(names, count, 0); }

// A long run of names outside ASCII that tie on their keys: each name's
// whole folded form is made once, and the forms compared as bytes, rather
// than decoding both names again at every comparison.
void sort_by_whole_forms(const Search& search, ListedName* names, std::size_t count) {
  struct Formed {
    ListedName listed;
    std::size_t form;  // where its folded form starts in `forms`
    std::size_t size;
  };
  GrowingArray<Formed> formed;
  GrowingArray<unsigned char> forms;
  for (std::size_t i = 0; i < count; ++i) {
    const ListedName& listed = names[i];
    const std::size_t room = 3 * std::size_t{listed.length} + 3;
    ensure_room(&forms, room);
    const std::size_t size = write_folded_form(name_of(search, listed), listed.length, room, forms.items + forms.count);
    const Formed one{listed, forms.count, size};
    append(&formed, &one, 1);
    forms.count += size;
  }
  std::sort(formed.items, formed.items + count, [&](const Formed& a, const Formed& b) {
    const int by_form = std::memcmp(forms.items + a.form, forms.items + b.form, std::min(a.size, b.size));
    if (by_form != 0) return by_form < 0;
    if (a.size != b.size) return a.size < b.size;
    return compare_units(name_of(search, a.listed), a.listed.length, name_of(search, b.listed), b.listed.length,
                         false, 0) < 0;
  });
  for (std::size_t i = 0; i < count; ++i) names[i] = formed.items[i].listed;
}

void sort_listing(Search* search) {
  ListedName* const begin = search->order.items;
  ListedName* const end = begin + search->order.count;
  // In place: the sort below decides the order of the rest anyway.
  ListedName* const leaders = std::partition(begin, end, [&](const ListedName& n) {
    return rank(name_of(*search, n)) < 2;
  });
  std::sort(begin, leaders, [&](const ListedName& a, const ListedName& b) {
    return rank(name_of(*search, a)) < rank(name_of(*search, b));
  });
  // By the keys alone first, which never reads the blocks; then each run of
  // equal keys by the whole names, read once and compared in the cache.
  sort_by_keys(leaders, static_cast<std::size_t>(end - leaders));
  for (ListedName* run = leaders; run != end;) {
    ListedName* run_end = std::find_if(run + 1, end, [&](const ListedName& n) { return key_before(*run, n); });
    if (run_end - run > 1) {
      for (ListedName* n = run; n != run_end; ++n) __builtin_prefetch(name_of(*search, *n));
      if (std::all_of(run, run_end, [](const ListedName& n) { return n.only_ascii; }) ||
          static_cast<std::size_t>(run_end - run) < few_names) {
        std::sort(run, run_end, [&](const ListedName& a, const ListedName& b) { return comes_before(*search, a, b); });
      } else {
        sort_by_whole_forms(*search, run, static_cast<std::size_t>(run_end - run));
      }
    }
    run = run_end;
  }
}

// How many entries ahead hand_out asks for a name: the sorted order jumps
// all over the blocks, and a name read unannounced is a cache miss.
constexpr std::size_t read_ahead = 16;

// Hands out the next entry, cut to fit the record if it must be.
bool hand_out(Search* search, WIN32_FIND_DATAA* data) {
  if (search->next >= search->order.count) return false;
  if (search->next + read_ahead < search->order.count) {
    __builtin_prefetch(name_of(*search, search->order.items[search->next + read_ahead]));
  }
  const ListedName& listed = search->order.items[search->next++];
  std::size_t length = std::min<std::size_t>(listed.length, MAX_PATH - 1);
  std::memcpy(data->cFileName, name_of(*search, listed), length);
  data->cFileName[length] = '\0';
  return true;
}

}  // namespace

HANDLE FindFirstFileA(const char* pattern, WIN32_FIND_DATAA* data) {
  std::string directory;
  if (!directory_of(pattern, &directory)) {
    errno = EINVAL;
    return INVALID_HANDLE_VALUE;
  }
  // Held so that running out of memory while listing or sorting (which
  // reaches the caller as std::bad_alloc) leaves nothing open behind it.
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(directory.c_str()), closedir);
  if (dir == nullptr) return INVALID_HANDLE_VALUE;
  std::unique_ptr<Search> search(new (std::nothrow) Search);
  bool listed = search != nullptr && read_listing(dir.get(), search.get());
  int reason = search == nullptr ? ENOMEM : errno;
  dir.reset();
  if (listed) {
    sort_listing(search.get());
    // A listing with no entry at all is a search that found nothing.
    if (hand_out(search.get(), data)) return search.release();
    reason = ENOENT;
  }
  errno = reason;
  return INVALID_HANDLE_VALUE;
}

BOOL FindNextFileA(HANDLE handle, WIN32_FIND_DATAA* data) {
  if (handle == INVALID_HANDLE_VALUE || handle == nullptr) {
    errno = EBADF;
    return 0;
  }
  if (hand_out(static_cast<Search*>(handle), data)) return 1;
  errno = 0;  // the end of the listing, not an error
  return 0;
}

BOOL FindClose(HANDLE handle) {
  if (handle == INVALID_HANDLE_VALUE || handle == nullptr) {
    errno = EBADF;
    return 0;
  }
  delete static_cast<Search*>(handle);
  return 1;
}

DWORD GetLastError() { return static_cast<DWORD>(errno); }

void SetLastError(DWORD code) { errno = static_cast<int>(code); }
