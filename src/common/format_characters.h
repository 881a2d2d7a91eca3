// SPDX-License-Identifier: GPL-3.0-or-later
// Unicode's format characters: the invisible characters that steer how text
// is laid out (bidirectional controls, joiners, zero-width spaces, the byte
// order mark, tags), which the escaping in quote.h must see.
#pragma once

namespace quorvel {

// True for the characters of Unicode's general category Cf.
bool IsFormatCharacter(char32_t r);

// True for Unicode's Default_Ignorable_Code_Point characters: those that a
// renderer shows as nothing at all where it has no use for them. Besides most
// format characters these are the combining grapheme joiner, the Hangul
// fillers, the Khmer inherent vowels, the Mongolian free variation selectors,
// the variation selectors, and the code points kept unassigned for more of
// the kind (U+2065, U+FFF0 to U+FFF8, U+E0000 to U+E0FFF).
bool IsDefaultIgnorable(char32_t r);

}  // namespace quorvel
