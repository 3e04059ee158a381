#include "name_list.h"

#include <algorithm>
#include <cstring>
#include <new>

void add_name(NameList* list, std::string_view name) {
  if (name.size() > name_list_most_bytes - list->bytes.count || list->ends.count >= name_list_most_names) {
    throw std::bad_alloc();
  }
  // Room for both first, so that a failure leaves the list as it was. A
  // list grows as if copied exactly: the chunks' reach past a name is taken
  // from room that a later name would fill anyway, and the names near the
  // end of the room come here.
  ensure_room(&list->ends, 1);
  ensure_room(&list->bytes, name.size());
  // No more room than the limits allow: add_name_in_chunks checks only the room.
  list->ends.capacity = std::min(list->ends.capacity, name_list_most_names);
  list->bytes.capacity = std::min(list->bytes.capacity, name_list_most_bytes);
  if (!name.empty()) std::memcpy(list->bytes.items + list->bytes.count, name.data(), name.size());
  list->bytes.count += name.size();
  list->ends.items[list->ends.count++] = static_cast<std::uint32_t>(list->bytes.count);
}

void add_name_past_room(NameList* list, std::string_view name, std::size_t readable) {
  const std::size_t length = name.size();
  const std::size_t chunked = chunked_size(length);
  if (chunked <= readable && chunked <= list->bytes.capacity - list->bytes.count &&
      list->ends.count < list->ends.capacity) {
    copy_in_chunks(list->bytes.items + list->bytes.count, name.data(), length);
    list->bytes.count += length;
    list->ends.items[list->ends.count++] = static_cast<std::uint32_t>(list->bytes.count);
    return;
  }
  add_name(list, name);
}
