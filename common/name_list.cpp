#include "name_list.h"

void add_name(NameList* list, std::string_view name) {
  append(&list->bytes, name.data(), name.size());
  const auto end = static_cast<std::uint32_t>(list->bytes.count);
  append(&list->ends, &end, 1);
}
