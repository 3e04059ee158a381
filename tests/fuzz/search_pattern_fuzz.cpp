// Any path through the stream's pattern building, over the POSIX search
// layer: the pattern is the path, a slash unless it is empty or ends in a
// slash, and "*"; a path over the limit is refused with nothing written.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "directory_stream.h"
#include "fuzz_law.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string path(reinterpret_cast<const char*>(data), size);
  path.resize(std::strlen(path.c_str()));  // a C string ends at its first NUL

  // Exactly the room the stream gives, on the heap, so that AddressSanitizer
  // catches a write past it.
  constexpr std::size_t room = MAX_PATH + 3;
  std::unique_ptr<char[]> pattern(new char[room]);
  std::memset(pattern.get(), '?', room);
  bool made = make_search_pattern(path.c_str(), pattern.get());

  std::size_t untouched_from = 0;
  if (path.size() > static_cast<std::size_t>(MAX_DIRECTORY_PATH)) {
    require(!made, "a path over the limit is refused");
  } else {
    require(made, "a path within the limit gets its pattern");
    std::string expected = path;
    if (!path.empty() && path.back() != '/') expected += '/';
    expected += '*';
    require(std::memcmp(pattern.get(), expected.c_str(), expected.size() + 1) == 0,
            "the pattern is the path, a slash where needed, and *");
    untouched_from = expected.size() + 1;
  }
  for (std::size_t i = untouched_from; i < room; ++i) {
    require(pattern[i] == '?', "nothing is written past the pattern");
  }
  return 0;
}
