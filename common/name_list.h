// An ordered list of asset names that keeps each name once, end to end in
// one buffer: a huge folder costs its names' bytes and four more per name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "chunk_copy.h"
#include "growing_array.h"

struct NameList {
  GrowingArray<char> bytes;           // every name, one after the other
  GrowingArray<std::uint32_t> ends;   // where each name ends in `bytes`
};

// What a list can count: its ends are 32 bits, and the ids of a run's
// pictures and sounds together must fit in 31 (the warnings' tables).
constexpr std::size_t name_list_most_bytes = 0xFFFFFFFFu;
constexpr std::size_t name_list_most_names = std::size_t{1} << 30;

// Appends `name`. Out of memory, and a list that would outgrow what it can
// count, are std::bad_alloc, with the list as it was. The list's room is
// kept within what it can count.
void add_name(NameList* list, std::string_view name);

// add_name for a name whose first `readable` bytes (at least its own) may
// be read: with room at hand, which is room allowed, its chunks are copied
// in with no call and no check of the limits.
void add_name_past_room(NameList* list, std::string_view name, std::size_t readable);

// The common case inline: a name of two chunks at most, with room for them.
// The list's fields are read before the copy, which could otherwise be
// taken to change them.
inline void add_name_in_chunks(NameList* list, std::string_view name, std::size_t readable) {
  const std::size_t length = name.size();
  const std::size_t count = list->bytes.count;
  const std::size_t names = list->ends.count;
  if (length <= 2 * copy_chunk && 2 * copy_chunk <= readable && 2 * copy_chunk <= list->bytes.capacity - count &&
      names < list->ends.capacity) {
    char* const to = list->bytes.items + count;
    std::uint32_t* const ends = list->ends.items;
    copy_in_chunks(to, name.data(), length);
    list->bytes.count = count + length;
    ends[names] = static_cast<std::uint32_t>(count + length);
    list->ends.count = names + 1;
    return;
  }
  add_name_past_room(list, name, readable);
}

inline std::size_t name_count(const NameList& list) { return list.ends.count; }

// The name at `index`, valid until the list next grows.
inline std::string_view name_at(const NameList& list, std::size_t index) {
  std::size_t start = index == 0 ? 0 : list.ends.items[index - 1];
  // A list of empty names has no buffer; a view must still point somewhere.
  const char* bytes = list.bytes.items != nullptr ? list.bytes.items : "";
  return std::string_view(bytes + start, list.ends.items[index] - start);
}
