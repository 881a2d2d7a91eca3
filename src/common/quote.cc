// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/quote.h"

#include <locale.h>
#include <wctype.h>

#include "common/format_characters.h"

namespace quorvel {
namespace {

constexpr char kHex[] = "0123456789abcdef";

// Writes the low 4*digits bits of v, most significant nibble first, and drops higher bits: 0x1F
// with 2 digits gives "1f".
void appendHex(std::string& out, char32_t v, int digits) {
  for (int i = digits - 1; i >= 0; --i) out += kHex[(v >> (4 * i)) & 0xf];
}

void appendHexUpper(std::string& out, char32_t v, int digits) {
  constexpr char kUpper[] = "0123456789ABCDEF";
  for (int i = digits - 1; i >= 0; --i) out += kUpper[(v >> (4 * i)) & 0xf];
}

// Characters that the C library counts as graphic but that are not letters,
// marks, numbers, punctuation or symbols: the format characters (among them
// the bidirectional overrides), the no-break spaces and private use.
bool notPrint(char32_t r) {
  return IsFormatCharacter(r) || r == 0x00A0 || r == 0x2007 || r == 0x202F ||
         (r >= 0xE000 && r <= 0xF8FF) || (r >= 0xF0000 && r <= 0xFFFFD) ||
         (r >= 0x100000 && r <= 0x10FFFD);
}

// The variation selectors, the Mongolian free variation selectors among them
// (U+180E between them is a vowel separator, no selector).
bool isVariationSelector(char32_t r) {
  return (r >= 0xFE00 && r <= 0xFE0F) || (r >= 0xE0100 && r <= 0xE01EF) ||
         (r >= 0x180B && r <= 0x180D) || r == 0x180F;
}

// The format characters that a font draws as a mark of their own, spanning
// the digits after them (Unicode's Prepended_Concatenation_Mark).
bool isVisibleFormatMark(char32_t r) {
  return (r >= 0x0600 && r <= 0x0605) || r == 0x06DD || r == 0x070F || r == 0x0890 || r == 0x0891 ||
         r == 0x08E2 || r == 0x110BD || r == 0x110CD;
}

// What a message text keeps that a name does not.
bool messageKeeps(char32_t r) {
  return r == 0x200C || r == 0x200D || isVariationSelector(r) || isVisibleFormatMark(r);
}

locale_t utf8Locale() {
  // Built once, on the first call, and kept for the process; newlocale gives (locale_t)0 when
  // C.UTF-8 is not available, which IsPrint checks.
  static locale_t loc = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  return loc;
}

}  // namespace

DecodedRune DecodeRune(std::string_view s) {
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  // Every failure consumes exactly one byte, so a caller that skips d.width bytes always moves
  // forward.
  constexpr DecodedRune bad{0xFFFD, 1, false};
  if (s.empty()) return bad;
  unsigned char c0 = b(0);
  if (c0 < 0x80) return {c0, 1, true};
  int n;
  char32_t r;
  char32_t min;
  if (c0 >= 0xC2 && c0 <= 0xDF) {
    n = 2, r = c0 & 0x1F, min = 0x80;
  } else if (c0 >= 0xE0 && c0 <= 0xEF) {
    n = 3, r = c0 & 0x0F, min = 0x800;
  } else if (c0 >= 0xF0 && c0 <= 0xF4) {
    n = 4, r = c0 & 0x07, min = 0x10000;
  } else {
    return bad;
  }
  // A truncated sequence is rejected before any continuation byte is read, so b(i) never indexes
  // past the end of s.
  if (s.size() < static_cast<std::size_t>(n)) return bad;
  for (int i = 1; i < n; ++i) {
    unsigned char c = b(i);
    if ((c & 0xC0) != 0x80) return bad;
    r = (r << 6) | (c & 0x3F);
  }
  // Overlong forms fail the min check (E0 80 80 decodes to 0, below 0x800); F4 90 80 80 gives
  // 0x110000, above the limit; ED A0 80 gives the surrogate 0xD800.
  if (r < min || r > 0x10FFFF || (r >= 0xD800 && r <= 0xDFFF)) return bad;
  return {r, n, true};
}

bool IsPrint(char32_t r) {
  // Space is taken first because the locale's graphic class does not count it.
  if (r == U' ') return true;
  if (r < 0x20 || r == 0x7F) return false;
  if (r < 0x7F) return true;
  if (notPrint(r)) return false;
  locale_t loc = utf8Locale();
  // Without the UTF-8 locale, every non-ASCII character counts as unprintable, so Quote escapes
  // it.
  if (loc == static_cast<locale_t>(0)) return false;
  return iswgraph_l(static_cast<wint_t>(r), loc) != 0;
}

std::string Quote(std::string_view s) {
  std::string out;
  out.reserve(s.size() + 2);
  out += '"';
  while (!s.empty()) {
    DecodedRune d = DecodeRune(s);
    // An invalid byte is escaped alone and decoding restarts at the next byte, so one bad lead
    // byte does not swallow the valid text after it.
    if (!d.valid) {
      out += "\\x";
      appendHex(out, static_cast<unsigned char>(s[0]), 2);
      s.remove_prefix(1);
      continue;
    }
    char32_t r = d.rune;
    if (r == U'"' || r == U'\\') {
      out += '\\';
      out += static_cast<char>(r);
    } else if (IsPrint(r)) {
      // Printable characters are copied as their original bytes rather than encoded again.
      out.append(s.substr(0, d.width));
    } else {
      switch (r) {
        case U'\a':
          out += "\\a";
          break;
        case U'\b':
          out += "\\b";
          break;
        case U'\f':
          out += "\\f";
          break;
        case U'\n':
          out += "\\n";
          break;
        case U'\r':
          out += "\\r";
          break;
        case U'\t':
          out += "\\t";
          break;
        case U'\v':
          out += "\\v";
          break;
        default:
          if (r < 0x20 || r == 0x7F) {
            out += "\\x";
            appendHex(out, r, 2);
          } else if (r < 0x10000) {
            out += "\\u";
            appendHex(out, r, 4);
          } else {
            // Beyond U+FFFF, eight lower-case digits are written: U+E0001 gives \U000e0001.
            out += "\\U";
            appendHex(out, r, 8);
          }
      }
    }
    s.remove_prefix(d.width);
  }
  out += '"';
  return out;
}

bool IsHiddenFormat(char32_t r) {
  return IsFormatCharacter(r) || IsDefaultIgnorable(r) || r == 0x2028 || r == 0x2029 || r == 0x2800;
}

namespace {

template <class Keep>
std::string escapeHidden(std::string_view s, Keep keep) {
  std::string out;
  out.reserve(s.size());
  while (!s.empty()) {
    unsigned char c = static_cast<unsigned char>(s[0]);
    // Printable ASCII, line feed and tab pass byte by byte without decoding.
    if ((c >= 0x20 && c < 0x7F) || c == '\n' || c == '\t') {
      out += s[0];
      s.remove_prefix(1);
      continue;
    }
    DecodedRune d = DecodeRune(s);
    bool c0 = c < 0x20;
    bool del = c == 0x7F;
    // An invalid sequence is judged by its first byte alone, so a stray 0x85 counts as C1. The
    // pair C2 85 decodes to U+0085 and, with d.width 2, comes out as \xc2\x85.
    bool c1 = d.valid ? (d.rune >= 0x80 && d.rune <= 0x9F) : (c >= 0x80 && c <= 0x9F);
    if (c0 || del || c1) {
      // A C1 control in UTF-8 shows as its two bytes, so the text stays readable.
      for (int i = 0; i < d.width; ++i) {
        out += "\\x";
        appendHex(out, static_cast<unsigned char>(s[i]), 2);
      }
    } else if (d.valid && IsHiddenFormat(d.rune) && !keep(d.rune)) {
      out += "<U+";
      // The digit count grows with the code point: U+202E gives <U+202E>, U+E0001 gives five
      // digits, <U+E0001>, and anything above U+FFFFF gives six.
      appendHexUpper(out, d.rune, d.rune > 0xFFFFF ? 6 : d.rune > 0xFFFF ? 5 : 4);
      out += '>';
    } else {
      out.append(s.substr(0, d.width));
    }
    s.remove_prefix(d.width);
  }
  return out;
}

}  // namespace

std::string TerminalSafe(std::string_view s) {
  // A keep that accepts nothing means every hidden format character is escaped.
  return escapeHidden(s, [](char32_t) { return false; });
}

std::string MessageSafe(std::string_view s) { return escapeHidden(s, messageKeeps); }

}  // namespace quorvel
