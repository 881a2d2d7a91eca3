// SPDX-License-Identifier: GPL-3.0-or-later
// Unicode's Default_Ignorable_Code_Point ranges, as DerivedCoreProperties.txt
// lists them, written out apart from the reader's own table, and visible
// characters right beside them: what the display and the stored names must
// each treat as invisible, and what they must leave alone.
#pragma once

#include <string>
#include <vector>

namespace quorvel::testing {

struct CodeRange {
  char32_t first;
  char32_t last;
};

inline constexpr CodeRange kDefaultIgnorables[] = {
    {0x00AD, 0x00AD},   {0x034F, 0x034F},   {0x061C, 0x061C}, {0x115F, 0x1160}, {0x17B4, 0x17B5},
    {0x180B, 0x180F},   {0x200B, 0x200F},   {0x202A, 0x202E}, {0x2060, 0x206F}, {0x3164, 0x3164},
    {0xFE00, 0xFE0F},   {0xFEFF, 0xFEFF},   {0xFFA0, 0xFFA0}, {0xFFF0, 0xFFF8}, {0x1BCA0, 0x1BCA3},
    {0x1D173, 0x1D17A}, {0xE0000, 0xE0FFF},
};

// Characters beside a range that no rule of the display or the names hides.
inline constexpr char32_t kBesideDefaultIgnorables[] = {
    0x00AC, 0x00AE, 0x034E, 0x0350, 0x061B,  0x115E,  0x1161,  0x17B3,  0x17B6,
    0x180A, 0x1810, 0x200A, 0x2010, 0x202F,  0x205F,  0x2070,  0x3163,  0x3165,
    0xFDFD, 0xFE10, 0xFF9F, 0xFFA1, 0x1BC9F, 0x1BCA4, 0x1D172, 0x1D17B, 0xE1000,
};

// The first, a middle and the last code point of every range.
inline std::vector<char32_t> DefaultIgnorableSamples() {
  std::vector<char32_t> out;
  for (const CodeRange& r : kDefaultIgnorables) {
    out.push_back(r.first);
    if (r.last - r.first > 1) out.push_back(r.first + (r.last - r.first) / 2);
    if (r.last != r.first) out.push_back(r.last);
  }
  return out;
}

// `r` in UTF-8.
inline std::string Utf8(char32_t r) {
  std::string s;
  if (r < 0x80) {
    s += static_cast<char>(r);
  } else if (r < 0x800) {
    s += static_cast<char>(0xC0 | (r >> 6));
    s += static_cast<char>(0x80 | (r & 0x3F));
  } else if (r < 0x10000) {
    s += static_cast<char>(0xE0 | (r >> 12));
    s += static_cast<char>(0x80 | ((r >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (r & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (r >> 18));
    s += static_cast<char>(0x80 | ((r >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((r >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (r & 0x3F));
  }
  return s;
}

}  // namespace quorvel::testing
