#include "name_list.h"

#include <new>

void add_name(NameList* list, std::string_view name) {
  if (name.size() > name_list_most_bytes - list->bytes.count || list->ends.count >= name_list_most_names) {
    throw std::bad_alloc();
  }
  // Room for the end first, so that a failure leaves no name without one.
  ensure_room(&list->ends, 1);
  append(&list->bytes, name.data(), name.size());
  const auto end = static_cast<std::uint32_t>(list->bytes.count);
  append(&list->ends, &end, 1);
}
