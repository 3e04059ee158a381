#include "name_list.h"

void add_name(NameList* list, std::string_view name) {
  list->bytes.append(name);
  list->ends.push_back(static_cast<std::uint32_t>(list->bytes.size()));
}
