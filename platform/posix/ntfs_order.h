// The order NTFS keeps a directory's names in, which the search gives on
// every system: by the names' UTF-16 code units, each read through NTFS's
// upper-case table, ties broken by the plain units. A byte that is not part
// of UTF-8 (no NTFS name holds one) counts as the unit 0xDC00 plus the byte.
// For a name in ASCII this is its bytes with a-z read as A-Z.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "ascii_case.h"
#include "byte_words.h"
#include "growing_array.h"
#include "ntfs_fold.h"

// Names are kept once, in blocks that never move: each name padded with
// NULs to whole words of eight bytes, with at least one NUL, so that it is
// terminated and can be compared a word at a time. Most folders hold few
// names: the first block is small, each next one twice the last up to
// name_block_size, and the blocks stay in the heap until they are large
// enough to be worth a mapping of their own. A record places its name as
// though every block took name_block_size.
constexpr std::size_t name_block_size = std::size_t{1} << 20;
constexpr std::size_t first_name_block_size = std::size_t{1} << 15;
// Past its end every block has this many bytes more that a name's reader
// may read, as a copy in 16-byte chunks reaches past a name; keeping the
// block's last name may write NULs to the first word of them.
constexpr std::size_t name_block_slack = 32;

struct NameBlocks {
  std::vector<std::unique_ptr<char[]>> blocks;
  // Where the next name goes in the last block and where its room ends,
  // kept as they change rather than worked out from the list for every
  // name; a name's place, as a record counts it, is its address less
  // `place_bias`, which holds for the whole block.
  char* free = nullptr;
  char* end = nullptr;
  std::uintptr_t place_bias = 0;
};

// The room left in the last block.
inline std::size_t last_block_room(const NameBlocks& blocks) {
  return static_cast<std::size_t>(blocks.end - blocks.free);
}

// One kept name: where it lies in the blocks, and the first 16 bytes of its
// folded form (its folded units as UTF-8 writes them), so that most
// comparisons of the sort never read the blocks.
struct SortableName {
  std::uint64_t key[2];
  std::uint32_t offset;          // block number * name_block_size + place in the block
  std::uint32_t length : 31;
  std::uint32_t only_ascii : 1;  // no byte of 0x80 or above
};

// The last place in the blocks where a name can start: the records count
// places in 32 bits.
constexpr std::size_t kept_names_most = std::numeric_limits<std::uint32_t>::max();

// Starts the block a name of `size` bytes goes in (0: the first block,
// before any name). Out of memory, and a block past kept_names_most, are
// std::bad_alloc.
void start_block(NameBlocks* blocks, std::size_t size);

// Copies the `length` bytes of `name` (no NUL among them) into the blocks
// and returns its record, key made. Out of memory, and a name that would
// start past kept_names_most, are std::bad_alloc.
SortableName keep_name(NameBlocks* blocks, const char* name, std::size_t length);

// Keeps a name as keep_name does and puts its record at the end of
// `order`, in place. Out of memory is std::bad_alloc, the order as it was.
// Inline below: the listing keeps every name this way.
inline void keep_name_in_order(NameBlocks* blocks, GrowingArray<SortableName>* order, const char* name,
                               std::size_t length);

// The kept name's bytes, terminated; valid as long as the blocks.
// `blocks` is the list of blocks, blocks.blocks.data().
inline const char* kept_bytes(const std::unique_ptr<char[]>* blocks, const SortableName& name) {
  return blocks[name.offset / name_block_size].get() + name.offset % name_block_size;
}
inline const char* kept_bytes(const NameBlocks& blocks, const SortableName& name) {
  return kept_bytes(blocks.blocks.data(), name);
}

// Puts `count` names kept in `blocks` in NTFS's order. Out of memory is
// std::bad_alloc, with the names in some order.
void sort_in_ntfs_order(const NameBlocks& blocks, SortableName* names, std::size_t count);

// What keep_name_in_order takes inline, and what it leaves out of line.

constexpr std::size_t kept_word_size = 8;
constexpr std::uint64_t kept_high_bits = 0x8080808080808080u;

// The bytes a kept name of `length` takes: whole words, at least one NUL.
constexpr std::size_t padded_size(std::size_t length) { return (length / kept_word_size + 1) * kept_word_size; }

// Keeps a name where the order or the last block is full.
void keep_name_making_room(NameBlocks* blocks, GrowingArray<SortableName>* order, const char* name,
                           std::size_t length);

// Copies the `length` bytes at `name` to `bytes`, from one to two parts of
// that size, as two that may overlap, and returns the bytes read, or'd.
template <typename Part>
inline std::uint64_t copy_in_two_parts(char* bytes, const char* name, std::size_t length) {
  Part first, last;
  std::memcpy(&first, name, sizeof first);
  std::memcpy(&last, name + length - sizeof last, sizeof last);
  std::memcpy(bytes, &first, sizeof first);
  std::memcpy(bytes + length - sizeof last, &last, sizeof last);
  return std::uint64_t{first} | last;
}

#if !defined(__SSE2__)
// Copies 16 bytes as two words and returns them or'd.
inline std::uint64_t copy_two_words(char* bytes, const char* name) {
  std::uint64_t first, second;
  std::memcpy(&first, name, kept_word_size);
  std::memcpy(&second, name + kept_word_size, kept_word_size);
  std::memcpy(bytes, &first, kept_word_size);
  std::memcpy(bytes + kept_word_size, &second, kept_word_size);
  return first | second;
}
#endif

// Copies the `length` bytes at `name` to `bytes` (no more than sixteen at
// once, none read past the name's end) and returns whether a byte of 0x80
// or above is among them. Most names take no loop: up to 32 bytes are two
// copies that may overlap.
inline bool copy_name_outside_ascii(char* bytes, const char* name, std::size_t length) {
  if (length > 2 * kept_word_size) {
#if defined(__SSE2__)
    // Chunks of 16 bytes in registers of their own, their high bits
    // gathered once at the end; the first out of the loop, which a name of
    // up to 32 bytes then never enters.
    __m128i all = _mm_loadu_si128(reinterpret_cast<const __m128i*>(name));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes), all);
    for (std::size_t i = 2 * kept_word_size; i + 2 * kept_word_size < length; i += 2 * kept_word_size) {
      const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(name + i));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes + i), chunk);
      all = _mm_or_si128(all, chunk);
    }
    // The last sixteen bytes, which may overlap those before.
    const __m128i last = _mm_loadu_si128(reinterpret_cast<const __m128i*>(name + length - 2 * kept_word_size));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes + length - 2 * kept_word_size), last);
    return _mm_movemask_epi8(_mm_or_si128(all, last)) != 0;
#else
    std::uint64_t all = 0;
    for (std::size_t i = 0; i + 2 * kept_word_size < length; i += 2 * kept_word_size) all |= copy_two_words(bytes + i, name + i);
    // The last sixteen bytes, which may overlap those before.
    all |= copy_two_words(bytes + length - 2 * kept_word_size, name + length - 2 * kept_word_size);
    return (all & kept_high_bits) != 0;
#endif
  }
  std::uint64_t all = 0;
  if (length >= kept_word_size) {
    all = copy_in_two_parts<std::uint64_t>(bytes, name, length);
  } else if (length >= 4) {
    all = copy_in_two_parts<std::uint32_t>(bytes, name, length);
  } else if (length >= 2) {
    all = copy_in_two_parts<std::uint16_t>(bytes, name, length);
  } else if (length == 1) {
    bytes[0] = name[0];
    all = static_cast<unsigned char>(name[0]);
  }
  return (all & kept_high_bits) != 0;
}

// The key of a name in ASCII: its first 16 bytes with a-z made A-Z, as two
// numbers that compare as the bytes do. SSE2 does the 16 bytes at once.
inline void upper_ascii_key(const char* bytes, std::uint64_t* key) {
#if defined(__SSE2__)
  const __m128i upper = upper_ascii_bytes(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes)));
  std::memcpy(key, &upper, 2 * kept_word_size);
  if (little_endian_machine) {
    key[0] = __builtin_bswap64(key[0]);
    key[1] = __builtin_bswap64(key[1]);
  }
#else
  key[0] = ascii_upper_word(load_big_endian_word(bytes));
  key[1] = ascii_upper_word(load_big_endian_word(bytes + kept_word_size));
#endif
}

// Keeps a name of padded `size` in the last block, which has room for it,
// and writes its record to `record`. Its one call is the fold of a name
// outside ASCII, made from the listing loop itself, which holds the record
// across it.
inline void keep_in_last_block(NameBlocks* blocks, const char* name, std::size_t length, std::size_t size,
                               SortableName* record) {
  // Below 4 GiB, as start_block keeps the blocks.
  char* const bytes = blocks->free;
  const std::size_t offset = static_cast<std::size_t>(reinterpret_cast<std::uintptr_t>(bytes) - blocks->place_bias);
  blocks->free = bytes + size;
  // The padding first, then the name over it, its bytes read once for the
  // copy, the key and the look for bytes outside ASCII.
  const std::uint64_t nul = 0;
  std::memcpy(bytes + size - kept_word_size, &nul, kept_word_size);
  if (copy_name_outside_ascii(bytes, name, length)) {
    record->offset = static_cast<std::uint32_t>(offset);
    record->length = static_cast<std::uint32_t>(length) & 0x7FFFFFFF;
    record->only_ascii = 0;
    // The first 16 bytes of its folded form, padded with NULs.
    static_assert(folded_key_size == 2 * kept_word_size, "the fold gives a key's words");
    const FoldedKey key = folded_key(bytes, length);
    record->key[0] = key.first;
    record->key[1] = key.second;
    return;
  }
  // The word after the padding (the next name's, or the block's slack)
  // holds NULs too until the next name is written, so that the key's second
  // word read over a name of one word is zero.
  std::memcpy(bytes + size, &nul, kept_word_size);
  upper_ascii_key(bytes, record->key);
  record->offset = static_cast<std::uint32_t>(offset);
  record->length = static_cast<std::uint32_t>(length) & 0x7FFFFFFF;
  record->only_ascii = 1;
}

inline void keep_name_in_order(NameBlocks* blocks, GrowingArray<SortableName>* order, const char* name,
                               std::size_t length) {
  const std::size_t size = padded_size(length);
  if (order->count == order->capacity || size > last_block_room(*blocks)) {
    return keep_name_making_room(blocks, order, name, length);
  }
  // Counted first, as nothing from here can fail.
  SortableName* const record = order->items + order->count++;
  keep_in_last_block(blocks, name, length, size, record);
}
