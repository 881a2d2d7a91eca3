// SPDX-License-Identifier: GPL-3.0-or-later
// Unicode's format characters: the invisible characters that steer how text
// is laid out (bidirectional controls, joiners, zero-width spaces, the byte
// order mark, tags), which the escaping in quote.h must see.
#pragma once

namespace quorvel {

// True for the characters of Unicode's general category Cf.
bool IsFormatCharacter(char32_t r);

}  // namespace quorvel
