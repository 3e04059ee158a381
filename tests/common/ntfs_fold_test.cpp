#include "ntfs_fold.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "ascii_case.h"
#include "bmp_bytes.h"
#include "upcase_table.h"

namespace {

// A name kept with its padding: the name, a NUL, seven bytes more.
constexpr std::size_t word_bytes = 8;

std::string folded(const std::string& name) {
  unsigned char form[3 * 64 + 3];
  const std::size_t size = write_folded_form(name.data(), name.size(), sizeof form - 2, form);
  return std::string(reinterpret_cast<const char*>(form), size);
}

// The form of a name as the sort keeps it: one NUL after it, then bytes
// that would continue a character or an ASCII run, as the next name's
// might, so that a look past the NUL would show.
std::string padded_folded(const std::string& name) {
  const std::string padded = name + std::string(1, '\0') + "\x80\xbf" "ABCDE";
  unsigned char form[3 * 64 + 3];
  const std::size_t size = write_padded_folded_form(padded.data(), name.size(), sizeof form - 2, form);
  return std::string(reinterpret_cast<const char*>(form), size);
}

// A key's sixteen bytes, the first word's highest byte first.
std::string key_bytes(const FoldedKey& key) {
  std::string bytes;
  for (const std::uint64_t word : {key.first, key.second}) {
    for (int shift = 56; shift >= 0; shift -= 8) bytes += static_cast<char>(word >> shift & 0xFF);
  }
  return bytes;
}

// The key as the sort makes it, of a name kept with its padding: one NUL,
// then bytes that another name might hold, which must not count.
std::string key_of(const std::string& name) {
  const std::string padded = name + std::string(1, '\0') + "\x80\xbf\xc3\xa9" "A\xe6\xb0";
  return key_bytes(folded_key(padded.data(), name.size()));
}

// The key as the fold gives it: the form's first 16 bytes, NULs past it.
std::string key_by_fold(const std::string& name) {
  const std::string padded = name + std::string(1, '\0') + "\x80\xbf\xc3\xa9" "A\xe6\xb0";
  unsigned char form[folded_key_size + 3];
  const std::size_t size = write_padded_folded_form(padded.data(), name.size(), folded_key_size, form);
  std::string key(reinterpret_cast<const char*>(form), std::min(size, folded_key_size));
  return key + std::string(folded_key_size - key.size(), '\0');
}

// The form as the rule states it: the name's units through the table, each
// as UTF-8 writes its value, read by the UnitReader (no shortcut).
std::string folded_unit_by_unit(const std::string& name) {
  UnitReader reader{name.data(), name.size()};
  std::string form;
  for (std::uint16_t unit = next_unit(&reader); unit != 0; unit = next_unit(&reader)) {
    const std::uint16_t upper = upcase_unit(unit);
    const std::uint32_t bytes = folded_unit_bytes(upper);
    for (std::size_t i = 0; i < folded_unit_length(upper); ++i) form += static_cast<char>(bytes >> (8 * i) & 0xFF);
  }
  return form;
}

// The tables of pairs' forms and caseless groups say what the upper-case
// table says, on every character they cover: a wrong entry would fold
// one character apart from the rest of the order.
TEST(UpcaseTable, ShortcutTablesAgreeWithTheTableEverywhere) {
  for (unsigned group = 0; group < 0x10000 / 64; ++group) {
    bool caseless = true;
    for (unsigned code_point = group * 64; code_point < group * 64 + 64; ++code_point) {
      const bool three_bytes = code_point >= 0x800 && (code_point < 0xD800 || code_point > 0xDFFF);
      caseless = caseless && three_bytes && upcase_unit(static_cast<std::uint16_t>(code_point)) == code_point;
    }
    EXPECT_EQ((caseless_three_byte_groups[group / 64] >> (group % 64) & 1) != 0, caseless)
        << "group from " << std::hex << group * 64;
  }
  for (unsigned lead = 0xC0; lead < 0x100; ++lead) {
    for (unsigned next = 0x80; next < 0xC0; ++next) {
      std::uint32_t expected = 0;
      if (lead >= 0xC2 && lead <= 0xDF) {
        const std::uint16_t upper = upcase_unit(static_cast<std::uint16_t>((lead & 0x1F) << 6 | (next & 0x3F)));
        if (folded_unit_length(upper) == 2) expected = folded_unit_bytes(upper);
      } else if (lead >= 0xE0 && lead <= 0xEF && is_caseless_three_byte_group(lead, next)) {
        expected = lead | next << 8;
      }
      EXPECT_EQ(upcase_pair_form(lead, next), expected) << std::hex << lead << " " << next;
    }
  }
}

// Every character of the plane, alone and between letters, folds as the
// rule says, whichever path of the fold takes it.
TEST(NtfsFold, EveryCharacterOfTheBasicPlaneFoldsByTheRule) {
  for (unsigned code_point = 1; code_point < 0x10000; ++code_point) {
    const std::string character = bmp_bytes(code_point);
    for (const std::string& name : {character, "a" + character + "b", character + character}) {
      ASSERT_EQ(folded(name), folded_unit_by_unit(name)) << std::hex << code_point;
      ASSERT_EQ(padded_folded(name), folded_unit_by_unit(name)) << std::hex << code_point;
    }
  }
}

// A lead byte cut short, by the name's end or by a byte that does not
// continue it, and a continuation byte alone are units of their own.
TEST(NtfsFold, BytesThatAreNotUtf8FoldByTheRule) {
  for (unsigned lead = 0x80; lead < 0x100; ++lead) {
    for (unsigned second = 1; second < 0x100; ++second) {
      const std::string two{static_cast<char>(lead), static_cast<char>(second)};
      for (const std::string& name : {two, two + "\x80", two + "x", "x" + two + "\x80\x80"}) {
        ASSERT_EQ(folded(name), folded_unit_by_unit(name)) << std::hex << lead << " " << second;
        ASSERT_EQ(padded_folded(name), folded_unit_by_unit(name)) << std::hex << lead << " " << second;
      }
    }
  }
}

// ASCII skips the table: the table must agree with it on every byte.
TEST(NtfsFold, AsciiIsUpperCasedAsTheTableDoes) {
  for (int byte = 1; byte < 0x80; ++byte) {
    const std::string name(1, static_cast<char>(byte));
    EXPECT_EQ(folded(name), std::string(1, static_cast<char>(upcase_unit(static_cast<std::uint16_t>(byte)))))
        << "byte " << byte;
  }
}

TEST(NtfsFold, MixedNamesFoldEveryCharacter) {
  struct Case {
    const char* name;
    const char* form;
  };
  const Case cases[] = {
      {"h\xc3\xa9ros_1.png", "H\xc3\x89ROS_1.PNG"},       // é, then ASCII again
      {"\xc3\xa4rger", "\xc3\x84RGER"},                   // ä first
      {"a\xf0\x9f\x98\x80z", "A\xed\xa0\xbd\xed\xb8\x80Z"},  // past U+FFFF: two surrogates
      {"x\xe9y", "X\xed\xb3\xa9Y"},                       // a byte that is not UTF-8: 0xDC00 + 0xE9
  };
  for (const Case& c : cases) EXPECT_EQ(folded(c.name), c.form) << c.name;
}

// The key's quick way keeps the form where the name's bytes lie and gives
// way to the fold at any character that would move it: each character of
// the plane, at each place of the key, after ASCII or after characters of
// two bytes, gives the fold's key.
TEST(NtfsFoldKey, EveryCharacterAtEveryPlaceGivesTheFoldsKey) {
  const std::string two_bytes = "\xc3\xa9";  // é
  for (unsigned code_point = 1; code_point < 0x10000; ++code_point) {
    const std::string character = bmp_bytes(code_point);
    for (std::size_t place = 0; place <= folded_key_size; ++place) {
      std::string paired;
      for (std::size_t i = 0; i + 2 <= place; i += 2) paired += two_bytes;
      if (place % 2 != 0) paired += "a";
      for (const std::string& before : {std::string(place, 'a'), paired}) {
        for (const std::string& name : {before + character, before + character + "b" + two_bytes + "cdefghijklmnop"}) {
          ASSERT_EQ(key_of(name), key_by_fold(name)) << std::hex << code_point << " at " << std::dec << place;
        }
      }
    }
  }
}
#if defined(__SSE2__)
// The sixteen bytes at once that the keys start from: every byte value, in
// every lane, upper-cased as ASCII is and left as it is otherwise.
TEST(NtfsFoldKey, SixteenBytesAtOnceUpperCaseAsciiAlone) {
  for (unsigned start = 0; start < 0x100; ++start) {
    unsigned char bytes[16], upper[16];
    for (unsigned lane = 0; lane < 16; ++lane) bytes[lane] = static_cast<unsigned char>(start + lane * 17);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(upper),
                     upper_ascii_bytes(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes))));
    for (unsigned lane = 0; lane < 16; ++lane) {
      const unsigned byte = bytes[lane];
      ASSERT_EQ(upper[lane], byte >= 'a' && byte <= 'z' ? byte - 0x20 : byte) << "byte " << byte;
    }
  }
}
#endif

// Bytes that are not UTF-8 about the key's end and the name's end.
TEST(NtfsFoldKey, BytesThatAreNotUtf8GiveTheFoldsKey) {
  for (unsigned lead = 0x80; lead < 0x100; ++lead) {
    for (unsigned second = 1; second < 0x100; ++second) {
      const std::string two{static_cast<char>(lead), static_cast<char>(second)};
      for (const std::size_t place : {0, 1, 7, 13, 14, 15, 16}) {
        const std::string before(place, 'x');
        for (const std::string& name : {before + two, before + two + "\x80", before + "\xc3\xa9" + two + "\x80\x80"}) {
          ASSERT_EQ(key_of(name), key_by_fold(name)) << std::hex << lead << " " << second << " at " << std::dec << place;
        }
      }
    }
  }
}

TEST(NtfsFoldKey, EdgesOfTheQuickWay) {
  struct Case {
    std::string name;
    std::string key;
  };
  const std::string nuls(16, '\0');
  const Case cases[] = {
      {"", nuls},
      {"\xc3\xa9", "\xc3\x89" + nuls.substr(2)},                                   // é alone
      {"abcdefghijklmno\xc3\xa9", "ABCDEFGHIJKLMNO\xc3"},                         // é across byte 16
      {"abcdefghijklmn\xe6\xb0\xb4", "ABCDEFGHIJKLMN\xe6\xb0"},                  // 水 across byte 16
      {"abcdefghijklmno\xe6\xb0\xb4", "ABCDEFGHIJKLMNO\xe6"},
      {"\xc9\x90x", "\xe2\xb1\xafX" + nuls.substr(4)},                              // ɐ: its upper case takes three bytes
      {"\xd0\xb6\xd1\x83\xd0\xba_\xce\xbd\xce\xb5\xcf\x81", "\xd0\x96\xd0\xa3\xd0\x9a_\xce\x9d\xce\x95\xce\xa1" + nuls.substr(13)},
      {"\xef\xbd\x81" "bc", "\xef\xbc\xa1" "BC" + nuls.substr(5)},                      // a fullwidth a: three bytes with case
      {"\xa9" "abc", "\xed\xb2\xa9" "ABC" + nuls.substr(6)},                          // a continuation byte alone first
      {"abc\xc3", "ABC\xed\xb3\x83" + nuls.substr(6)},                                // a lead the name's end cuts short
  };
  for (const Case& c : cases) {
    EXPECT_EQ(key_of(c.name), c.key) << c.name;
    EXPECT_EQ(key_by_fold(c.name), c.key) << c.name;
  }
}

// A name's bytes in hexadecimal, for a failure's message.
std::string hex(const std::string& bytes) {
  std::string text;
  for (const char c : bytes) {
    text += "0123456789abcdef"[static_cast<unsigned char>(c) >> 4];
    text += "0123456789abcdef"[c & 0xF];
    text += ' ';
  }
  return text;
}

// Names of random pieces: ASCII, characters of every length, the bytes of
// surrogates, longer forms of short characters and code points past
// U+10FFFF, leads cut short and continuation bytes alone, any byte; each
// kept in a buffer of exactly its padding (one NUL, seven random bytes),
// where a read past it shows under the address sanitizer. The key, the
// form and the padded form agree with the rule.
TEST(NtfsFoldKey, RandomNamesGiveTheRulesKey) {
  std::mt19937 random(20270103);
  const auto any = [&](unsigned from, unsigned to) { return from + static_cast<unsigned>(random() % (to - from + 1)); };
  const std::string common[] = {"\xc3\xa9", "\xd0\xb6", "\xce\xa4", "\xe6\xb0\xb4", "\xc9\x90", "\xef\xbd\x81"};
  for (int round = 0; round < 200000; ++round) {
    std::string name;
    const std::size_t size = any(0, 34);
    while (name.size() < size) {
      const unsigned kind = any(0, 9);
      if (kind <= 2) {
        name += static_cast<char>(any(0, 3) == 0 ? any(1, 0x7F) : any('a', 'z'));
      } else if (kind == 3) {
        name += common[any(0, 5)];
      } else if (kind <= 6) {
        // A lead of any kind with up to the continuation bytes it calls for.
        const unsigned lead = any(0xC0, 0xFF);
        const unsigned called = lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
        const unsigned given = any(0, 4) == 0 ? any(0, called) : called;
        name += static_cast<char>(lead);
        for (unsigned i = 0; i < given; ++i) name += static_cast<char>(any(0x80, 0xBF));
      } else if (kind == 7) {
        name += static_cast<char>(any(0x80, 0xBF));
      } else {
        name += static_cast<char>(any(1, 0xFF));
      }
    }
    const std::string form = folded_unit_by_unit(name);
    std::string expected_key = form;
    expected_key.resize(folded_key_size, '\0');
    std::unique_ptr<char[]> padded(new char[name.size() + word_bytes]);
    std::memcpy(padded.get(), name.data(), name.size());
    padded[name.size()] = '\0';
    for (std::size_t i = 1; i < word_bytes; ++i) padded[name.size() + i] = static_cast<char>(any(0, 0xFF));
    const std::string key = key_bytes(folded_key(padded.get(), name.size()));
    unsigned char whole[3 * 40 + 3];
    const std::size_t whole_size = write_padded_folded_form(padded.get(), name.size(), sizeof whole - 2, whole);
    ASSERT_EQ(key, expected_key) << hex(name);
    ASSERT_EQ(std::string(reinterpret_cast<const char*>(whole), whole_size), form) << hex(name);
    ASSERT_EQ(folded(name), form) << hex(name);
  }
}

TEST(NtfsFold, StopsOnceItHasTheBytesWanted) {
  unsigned char form[8] = {};
  EXPECT_EQ(write_folded_form("abcdefgh", 8, 3, form), 3u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(form), 3), "ABC");
  // A character past U+FFFF that reaches the bytes wanted: its low surrogate
  // would pass them by more than two bytes.
  EXPECT_EQ(write_folded_form("ab\xf0\x9f\x98\x80", 6, 3, form), 5u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(form), 5), "AB\xed\xa0\xbd");
}

}  // namespace
