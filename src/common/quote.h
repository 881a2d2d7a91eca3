// SPDX-License-Identifier: GPL-3.0-or-later
// Text quoting for messages that show outside bytes.
#pragma once

#include <string>
#include <string_view>

namespace quorvel {

// `s` in double quotes with backslash escapes: printable characters stand as
// they are; '"' and '\' get a backslash; \a \b \f \n \r \t \v; other control
// characters and bytes that are not valid UTF-8 as \xNN; other non-printable
// characters as \uNNNN or \UNNNNNNNN. Hex digits are lower case.
std::string Quote(std::string_view s);

// `s` with the characters that could drive a terminal made visible: C0
// controls other than line feed and tab, DEL, and C1 controls (U+0080 to
// U+009F, and the raw bytes 0x80 to 0x9F outside valid UTF-8) become \xNN.
// The invisible characters that reorder or hide text (the Arabic letter
// mark, zero-width characters, bidirectional embeddings, overrides and
// isolates, word joiners, the byte order mark: U+061C, U+200B to U+200F,
// U+202A to U+202E, U+2060 to U+2069, U+FEFF) become "<U+XXXX>", so that a
// name such as "invoice<U+202E>fdp.exe" cannot pass for a PDF. Everything
// else passes unchanged.
std::string TerminalSafe(std::string_view s);

// True for the invisible characters that TerminalSafe makes visible.
bool IsHiddenFormat(char32_t r);

// Decodes one UTF-8 sequence at the start of `s`. Returns the code point and
// its length, or {-1, 1} for an invalid or truncated sequence (overlong
// forms and surrogates included).
struct DecodedRune {
  char32_t rune;
  int width;
  bool valid;
};
DecodedRune DecodeRune(std::string_view s);

// True for letters, marks, numbers, punctuation, symbols and the ASCII space.
bool IsPrint(char32_t r);

}  // namespace quorvel
