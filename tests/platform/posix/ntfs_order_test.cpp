// The NTFS order of names kept in blocks, without a directory: the rule
// stated simply, against names that reach every path of the sort.
#include "ntfs_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <new>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "chunk_copy.h"
#include "upcase_table.h"
#include "utf8.h"

namespace {

std::vector<std::string> in_ntfs_order(const std::vector<std::string>& names) {
  NameBlocks blocks;
  std::vector<SortableName> kept;
  for (const std::string& name : names) kept.push_back(keep_name(&blocks, name.data(), name.size()));
  sort_in_ntfs_order(blocks, kept.data(), kept.size());
  std::vector<std::string> sorted;
  for (const SortableName& name : kept) sorted.emplace_back(kept_bytes(blocks, name), name.length);
  return sorted;
}

// Names outside ASCII sort as NTFS keeps them: by UTF-16 units through the
// upper-case table (é with É, я with Я), the plain units breaking ties, so
// an emoji's surrogates come before U+E000 and the fullwidth forms.
TEST(NtfsOrder, NamesOutsideAsciiSortByTheirUpperCaseUnits) {
  const std::vector<std::string> expected = {
      "e.png", "f.png", "z.png",
      "\xc3\x89.png",                // É
      "\xc3\xa9.png",                // é
      "\xc3\xa9z.png",               // éz
      "\xce\xa9.png",                // Ω
      "\xcf\x89.png",                // ω
      "\xd0\xb0.png",                // а
      "\xd0\xaf.png",                // Я
      "\xd1\x8f.png",                // я
      "\xe6\x97\xa5\xe6\x9c\xac.png",  // 日本
      "\xf0\x9f\x98\x80.png",        // an emoji: D83D DE00
      "\xc3.png",                    // a byte that is not UTF-8: DCC3
      "\xee\x80\x80.png",            // U+E000
      "\xef\xbc\xa6.png",            // Ｆ
      "\xef\xbd\x86.png",            // ｆ
  };
  EXPECT_EQ(in_ntfs_order({expected.rbegin(), expected.rend()}), expected);
}

// A form shorter than the name (U+2C65 folds to U+023A, three bytes to
// two) after eight bytes of ASCII read at once must leave none of the
// name's bytes in the key: the name would then sort after a longer one.
TEST(NtfsOrder, AShrinkingFormLeavesNoBytesInTheKey) {
  const std::vector<std::string> expected = {
      "abcdefgh\xe2\xb1\xa5\xe2\xb1\xa5\xe2\xb1\xa5",
      "abcdefgh\xe2\xb1\xa5\xe2\xb1\xa5\xe2\xb1\xa5!",
      "a\xe2\xb1\xa5\xe2\xb1\xa5\xe2\xb1\xa5",  // B before U+023A
      "a\xe2\xb1\xa5\xe2\xb1\xa5\xe2\xb1\xa5!",
  };
  EXPECT_EQ(in_ntfs_order({expected.rbegin(), expected.rend()}), expected);
}

// Names whose keys tie on sixteen bytes of ASCII and first differ in a
// byte of ASCII against one outside it: a byte leading a character comes
// after the ASCII one, whatever the character; a byte continuing one that
// the other name cut short does not decide alone (the cut name's lead byte
// is the unit 0xDCC3, after é's).
TEST(NtfsOrder, TiesPastTheKeysOnAsciiAgainstOtherBytes) {
  const std::string shared = "sixteen_bytes_ab";
  const std::vector<std::string> expected = {
      shared + "~",
      shared + "\x7f",
      shared + "\xc3\xa9",          // é
      shared + "\xe6\x97\xa5",      // 日
      shared + "\xf0\x9f\x98\x80",  // an emoji: D83D DE00
      shared + "\xc3",              // not UTF-8: DCC3
      shared + "\xc3" "A",
      shared + "\xc3~",
  };
  EXPECT_EQ(in_ntfs_order({expected.rbegin(), expected.rend()}), expected);
  std::vector<std::string> shuffled = expected;
  std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(5));
  EXPECT_EQ(in_ntfs_order(shuffled), expected);
}

// A tie past the keys between a byte of ASCII and one that leads a
// character outside it is decided by the bytes alone, as no unit
// upper-cases across the end of ASCII.
TEST(NtfsOrder, NoUnitUpperCasesAcrossTheEndOfAscii) {
  for (unsigned unit = 0; unit <= 0xFFFF; ++unit) {
    ASSERT_EQ(upcase_unit(static_cast<std::uint16_t>(unit)) < 0x80, unit < 0x80) << std::hex << unit;
  }
}

// More names than a pass tracks the bounds of, all with the same first
// byte in their keys: the pass finds one bucket and goes on to the bytes
// where they differ. Each number comes in both cases, "S" first.
TEST(NtfsOrder, ManyNamesSharingTheirFirstByteSortByTheRest) {
  std::vector<std::string> expected;
  for (int number = 0; number < 400; ++number) {
    const std::string digits = std::to_string(1000 + number).substr(1);
    expected.push_back("S" + digits + ".png");
    expected.push_back("s" + digits + ".png");
  }
  std::vector<std::string> shuffled = expected;
  std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(3));
  EXPECT_EQ(in_ntfs_order(shuffled), expected);
}

// The order rule, stated as simply as possible, against names mixing ASCII,
// letters of two to four bytes and bytes that are not UTF-8, of lengths
// around the 16 bytes the sort keys hold, and names long enough to fill
// several blocks.
TEST(NtfsOrder, OrderMatchesTheRuleForAnyBytes) {
  auto units = [](const std::string& name, bool folded) {
    std::vector<std::uint16_t> out;
    for (std::size_t i = 0; i < name.size();) {
      Utf8Char c = utf8_char_at(name, i);
      if (c.length == 0) {
        out.push_back(static_cast<std::uint16_t>(0xDC00 + static_cast<unsigned char>(name[i++])));
        continue;
      }
      i += c.length;
      if (c.code_point >= 0x10000) {
        out.push_back(static_cast<std::uint16_t>(0xD800 + ((c.code_point - 0x10000) >> 10)));
        out.push_back(static_cast<std::uint16_t>(0xDC00 + (c.code_point & 0x3FF)));
      } else {
        out.push_back(static_cast<std::uint16_t>(c.code_point));
      }
    }
    if (folded) {
      for (std::uint16_t& unit : out) unit = upcase_unit(unit);
    }
    return out;
  };
  auto before = [&](const std::string& a, const std::string& b) {
    auto x = units(a, true), y = units(b, true);
    if (x != y) return x < y;
    return units(a, false) < units(b, false);
  };
  std::mt19937 random(7);
  const std::vector<std::string> alphabet = {
      "a", "A", "b", "z", "Z", "_", "`", "{", "@", "[", "\x7f", "\x01",
      "\xc3\xa9", "\xc3\x89", "\xc3\x9f", "\xc2\xb5", "\xce\xbc", "\xce\x9c", "\xd1\x8f", "\xd0\xaf",
      "\xe2\x82\xac", "\xee\x80\x80", "\xef\xbc\xa6", "\xef\xbd\x86", "\xf0\x9f\x98\x80",
      "\x80", "\xc1", "\xe1", "\xff", "\xc3", "\xa9", "\xe6\x97",
      "\xe0\x80\xaf", "\xed\xa0\xbd", "\xc0\xaf"};  // a longer form, a surrogate: not UTF-8
  std::set<std::string> names;
  while (names.size() < 600) {
    std::string name;
    std::size_t parts = 1 + random() % 20;
    // Half the names start with the same ASCII run, so that the keys tie
    // and the comparison goes on past them.
    if (random() % 2 == 0) name = "abcdefghijklmn";
    for (std::size_t i = 0; i < parts; ++i) {
      name += random() % 6 == 0 ? std::string(1, static_cast<char>(1 + random() % 255))
                                : alphabet[random() % alphabet.size()];
    }
    // Half share their first two words but for case, which the sort's keys
    // cannot tell apart.
    if (random() % 2 == 0) {
      std::string stem = "level_one_sprite";
      for (char& c : stem) c = random() % 2 ? c : static_cast<char>(std::toupper(c));
      name = stem + name;
    }
    names.insert(name);
  }
  // Every spelling in case of a short word, the word and one letter more,
  // and "é" or "É" before every spelling of another: keys that end early,
  // all tie, or tie with names outside ASCII.
  const auto spellings = [](const std::string& word) {
    std::vector<std::string> all;
    for (unsigned mask = 0; mask < (1u << word.size()); ++mask) {
      std::string spelling = word;
      for (std::size_t i = 0; i < word.size(); ++i) {
        if (mask & (1u << i)) spelling[i] = static_cast<char>(std::toupper(spelling[i]));
      }
      all.push_back(spelling);
    }
    return all;
  };
  for (const std::string& spelling : spellings("qrstuvw")) names.insert(spelling);
  names.insert("qrstuvwx");
  for (const std::string& spelling : spellings("abcdef")) {
    names.insert("\xc3\xa9" + spelling);
    names.insert("\xc3\x89" + spelling);
  }
  // Past a block's end: 3,000 names of 300 to 600 bytes fill more than one.
  for (const std::size_t short_ones = names.size(); names.size() < short_ones + 3000;) {
    std::string name(300 + random() % 300, 'x');
    for (char& c : name) c = static_cast<char>("aAbBzZ_\xc3\xa9"[random() % 9]);
    names.insert(name);
  }
  std::vector<std::string> shuffled(names.begin(), names.end());
  std::shuffle(shuffled.begin(), shuffled.end(), random);
  std::vector<std::string> expected(names.begin(), names.end());
  std::sort(expected.begin(), expected.end(), before);
  EXPECT_EQ(in_ntfs_order(shuffled), expected);
}

// A name is copied in words read from it alone, the last word padded with
// NULs: each name here lies in a buffer of its own length (a read past it
// is a fault under AddressSanitizer), and the block is filled beforehand so
// that padding left unwritten shows. A byte outside ASCII in the last bytes
// must be seen as well as one in the whole words.
TEST(KeepName, CopiesANameOfAnyLengthFromItsOwnBytesAlone) {
  NameBlocks blocks;
  blocks.blocks.emplace_back(new char[name_block_size + name_block_slack]);
  std::fill(blocks.blocks.back().get(), blocks.blocks.back().get() + name_block_size, '\xff');
  blocks.free = blocks.blocks.back().get();
  blocks.end = blocks.free + name_block_size;
  blocks.place_bias = reinterpret_cast<std::uintptr_t>(blocks.free);
  for (std::size_t length = 0; length <= 80; ++length) {
    for (std::size_t outside = 0; outside <= length; outside += length / 3 + 1) {
      std::unique_ptr<char[]> name(new char[length]);
      for (std::size_t i = 0; i < length; ++i) name[i] = static_cast<char>('a' + (i * 7 + length) % 26);
      const bool ascii = outside == length;
      if (!ascii) name[outside] = '\xe9';  // not UTF-8: the unit 0xDCE9
      const SortableName kept = keep_name(&blocks, name.get(), length);
      const char* bytes = kept_bytes(blocks, kept);
      EXPECT_EQ(std::string(bytes, length), std::string(name.get(), length)) << length;
      EXPECT_EQ(kept.length, length);
      EXPECT_EQ(kept.only_ascii, ascii ? 1u : 0u) << length << " " << outside;
      for (std::size_t i = length; i < (length / 8 + 1) * 8; ++i) EXPECT_EQ(bytes[i], '\0') << length << " at " << i;
    }
  }
}

// Names kept straight into a growing order, in a small first block and
// larger ones after it: every record is the name's, in the order kept, and
// a copy in chunks from any name, which reads up to 32 bytes from its
// start whatever its length, stays in what the block owns (a read past it
// is a fault under AddressSanitizer).
TEST(KeepName, NamesInGrowingBlocksCanBeCopiedInChunks) {
  NameBlocks blocks;
  GrowingArray<SortableName> order;
  std::vector<std::string> names;
  // Names of one to 23 bytes, so that some end on a block's last word.
  for (std::size_t i = 0; order.count == 0 || order.items[order.count - 1].offset < 3 * name_block_size; ++i) {
    names.push_back(std::string(1 + i % 23, static_cast<char>('a' + i % 26)));
    if (i % 3 == 0) names.back()[0] = '\xe9';  // not UTF-8: the unit 0xDCE9
    keep_name_in_order(&blocks, &order, names.back().data(), names.back().size());
  }
  ASSERT_EQ(order.count, names.size());
  for (std::size_t i = 0; i < order.count; ++i) {
    const SortableName& kept = order.items[i];
    char copy[64];
    copy_in_chunks(copy, kept_bytes(blocks, kept), kept.length + 1);
    ASSERT_EQ(std::string(copy), names[i]) << i;
    ASSERT_EQ(kept.only_ascii, i % 3 == 0 ? 0u : 1u) << i;
  }
}

// A record counts its name's place in 32 bits: the name that would start
// past them is out of memory, not a record pointing back into the first
// block. The blocks before the last are faked (no memory behind them).
TEST(KeepName, PastFourGibibytesOfNamesIsOutOfMemory) {
  NameBlocks blocks;
  const std::size_t last_block = (std::size_t{1} << 32) / name_block_size - 1;
  blocks.blocks.resize(last_block);
  blocks.blocks.emplace_back(new char[name_block_size + name_block_slack]);
  blocks.free = blocks.blocks.back().get() + name_block_size - 16;
  blocks.end = blocks.blocks.back().get() + name_block_size;
  blocks.place_bias = reinterpret_cast<std::uintptr_t>(blocks.blocks.back().get()) - last_block * name_block_size;

  const SortableName last = keep_name(&blocks, "lastname", 8);
  EXPECT_EQ(last.offset, 0xFFFFFFF0u);
  EXPECT_EQ(std::string(kept_bytes(blocks, last), last.length), "lastname");
  EXPECT_THROW(keep_name(&blocks, "x", 1), std::bad_alloc);
  EXPECT_EQ(blocks.blocks.size(), last_block + 1) << "no block was added";
}

}  // namespace
