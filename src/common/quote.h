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
// Every character that is invisible, reorders text or breaks a line becomes
// "<U+XXXX>" (four to six upper-case hex digits): the format characters
// (Unicode's category Cf: bidirectional controls, zero-width characters and
// joiners, the soft hyphen, the byte order mark, the tag characters), every
// default-ignorable code point (Unicode's Default_Ignorable_Code_Point:
// besides most format characters the combining grapheme joiner U+034F, the
// Hangul fillers U+115F, U+1160, U+3164 and U+FFA0, the Khmer inherent vowels
// U+17B4 and U+17B5, the variation selectors U+FE00 to U+FE0F and U+E0100 to
// U+E01EF, Mongolian's free variation selectors and vowel separator U+180B to
// U+180F, and the whole block U+E0000 to U+E0FFF), the line and paragraph
// separators U+2028 and U+2029, and the blank U+2800. So a name such as
// "invoice<U+202E>fdp.exe" cannot pass for a PDF, and no name can hide its
// real ending or split its line. Everything else passes unchanged, including
// the bytes outside valid UTF-8 other than 0x80 to 0x9F (a terminal reads
// those alone as no control).
std::string TerminalSafe(std::string_view s);

// True for the characters that TerminalSafe makes "<U+XXXX>".
bool IsHiddenFormat(char32_t r);

// A message text as the window shows it: as TerminalSafe, except that what is
// ordinary text in a message stays as it is: the zero-width non-joiner and
// joiner (U+200C, U+200D), which Persian, the Indic scripts and emoji
// sequences need, the variation selectors (Mongolian's free variation
// selectors U+180B to U+180D and U+180F among them), and the format
// characters that show as marks of their own (the Arabic number signs U+0600
// to U+0605, the end of ayah U+06DD and their kin). Bidirectional controls
// and every other invisible character still become "<U+XXXX>", so that they
// can neither reorder nor hide any of the text.
std::string MessageSafe(std::string_view s);

// Decodes one UTF-8 sequence at the start of `s`. Returns the code point,
// its length and true; or U+FFFD, 1 and false for an empty `s` and for an
// invalid or truncated sequence (overlong forms and surrogates included).
struct DecodedRune {
  char32_t rune;
  int width;
  bool valid;
};
DecodedRune DecodeRune(std::string_view s);

// True for letters, marks, numbers, punctuation, symbols and the ASCII space.
bool IsPrint(char32_t r);

}  // namespace quorvel
