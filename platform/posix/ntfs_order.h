// The order NTFS keeps a directory's names in, which the search gives on
// every system: by the names' UTF-16 code units, each read through NTFS's
// upper-case table, ties broken by the plain units. A byte that is not part
// of UTF-8 (no NTFS name holds one) counts as the unit 0xDC00 plus the byte.
// For a name in ASCII this is its bytes with a-z read as A-Z.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "growing_array.h"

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
  // Where the next name goes in the last block, the room left there and
  // the place a record gives it, kept as they change rather than worked out
  // from the list for every name.
  char* free = nullptr;
  std::size_t room = 0;
  std::size_t free_offset = 0;
  std::size_t size = name_block_size;  // of the last block
};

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

// Copies the `length` bytes of `name` (no NUL among them) into the blocks
// and returns its record, key made. Out of memory, and a name that would
// start past kept_names_most, are std::bad_alloc.
SortableName keep_name(NameBlocks* blocks, const char* name, std::size_t length);

// Keeps a name as keep_name does and puts its record at the end of
// `order`, in place. Out of memory is std::bad_alloc, the order as it was.
void keep_name_in_order(NameBlocks* blocks, GrowingArray<SortableName>* order, const char* name, std::size_t length);

// The kept name's bytes, terminated; valid as long as the blocks.
inline const char* kept_bytes(const NameBlocks& blocks, const SortableName& name) {
  return blocks.blocks[name.offset / name_block_size].get() + name.offset % name_block_size;
}

// Puts `count` names kept in `blocks` in NTFS's order. Out of memory is
// std::bad_alloc, with the names in some order.
void sort_in_ntfs_order(const NameBlocks& blocks, SortableName* names, std::size_t count);
