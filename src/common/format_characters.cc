// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/format_characters.h"

#include <algorithm>
#include <cstddef>
#include <iterator>

namespace quorvel {
namespace {

// General category Cf, from Unicode 14.0.0 (Python 3.11's unicodedata),
// sorted, first and last of each run. Regenerate with
// scripts/format-characters.py. Characters that later versions add stay
// unescaped until then; the C library of the same era knows none of them as
// printable either.
constexpr char32_t kFormatRanges[][2] = {
    {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},   {0x06DD, 0x06DD},
    {0x070F, 0x070F},   {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x180E, 0x180E},
    {0x200B, 0x200F},   {0x202A, 0x202E},   {0x2060, 0x2064},   {0x2066, 0x206F},
    {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD}, {0x110CD, 0x110CD},
    {0x13430, 0x13438}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001},
    {0xE0020, 0xE007F},
};

// Default_Ignorable_Code_Point, from DerivedCoreProperties.txt, sorted,
// first and last of each run. The property is meant to be stable: its
// unassigned ranges are reserved for characters of the same kind, so the
// list holds for later versions too.
constexpr char32_t kDefaultIgnorableRanges[][2] = {
    {0x00AD, 0x00AD},   {0x034F, 0x034F},   {0x061C, 0x061C}, {0x115F, 0x1160}, {0x17B4, 0x17B5},
    {0x180B, 0x180F},   {0x200B, 0x200F},   {0x202A, 0x202E}, {0x2060, 0x206F}, {0x3164, 0x3164},
    {0xFE00, 0xFE0F},   {0xFEFF, 0xFEFF},   {0xFFA0, 0xFFA0}, {0xFFF0, 0xFFF8}, {0x1BCA0, 0x1BCA3},
    {0x1D173, 0x1D17A}, {0xE0000, 0xE0FFF},
};

template <std::size_t N>
bool inRanges(const char32_t (&ranges)[N][2], char32_t r) {
  // The first range whose last character is not below r.
  const auto* it =
      std::lower_bound(std::begin(ranges), std::end(ranges), r,
                       [](const char32_t(&range)[2], char32_t c) { return range[1] < c; });
  return it != std::end(ranges) && (*it)[0] <= r;
}

}  // namespace

bool IsFormatCharacter(char32_t r) { return inRanges(kFormatRanges, r); }

bool IsDefaultIgnorable(char32_t r) { return inRanges(kDefaultIgnorableRanges, r); }

}  // namespace quorvel
