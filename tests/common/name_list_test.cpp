#include "name_list.h"

#include <gtest/gtest.h>

#include <new>
#include <string_view>

#include "name_lists.h"

namespace {

TEST(NameList, KeepsNamesInOrderEmptyOnesToo) {
  const Names names = {"hero", "", "tile_2", "", "a b"};
  EXPECT_EQ(names_in(name_list(names)), names);
}

// A list whose 32-bit ends or whose count would overflow is out of memory,
// never a name that ends before it starts. The full list is faked: its
// counts are set with no memory behind them, and the name's bytes are never
// read, since the list refuses it first.
TEST(NameList, PastWhatItCanCountIsOutOfMemory) {
  struct Case {
    const char* what;
    std::size_t bytes;  // already in the list
    std::size_t names;
    std::size_t added;  // bytes of the name added
  };
  const Case cases[] = {
      {"a name ending one byte past 4 GiB", name_list_most_bytes - 3, 1, 4},
      {"more names than the ids hold", 10, name_list_most_names, 0},
      // Only where a size can say so.
      {"a name of more than 4 GiB", 0, 0, sizeof(std::size_t) > 4 ? name_list_most_bytes + 1 : 0},
  };
  const char nothing[1] = {};
  for (const Case& c : cases) {
    if (c.added == 0 && c.names == 0) continue;
    NameList list;
    list.bytes.count = list.bytes.capacity = c.bytes;
    list.ends.count = list.ends.capacity = c.names;
    EXPECT_THROW(add_name(&list, std::string_view(nothing, c.added)), std::bad_alloc) << c.what;
    EXPECT_EQ(list.bytes.count, c.bytes) << c.what;
    EXPECT_EQ(list.ends.count, c.names) << c.what;
    list.bytes.count = list.bytes.capacity = list.ends.count = list.ends.capacity = 0;
  }
}

}  // namespace
