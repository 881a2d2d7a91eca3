// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/quote.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

using namespace std::string_literals;

TEST(Quote, GoEscapes) {
  const struct {
    std::string in;
    const char* want;
  } cases[] = {
      {"", R"("")"},
      {"19x", R"("19x")"},
      {R"(a"b\c)", R"("a\"b\\c")"},
      {"\a\b\f\n\r\t\v", R"("\a\b\f\n\r\t\v")"},
      {"\x00\x1b\x7f"s, R"("\x00\x1b\x7f")"},
      {"caf\xc3\xa9 \xe2\x9c\x93", "\"caf\xc3\xa9 \xe2\x9c\x93\""},  // é ✓ printable
      {"\xf0\x9f\x98\x80", "\"\xf0\x9f\x98\x80\""},                  // U+1F600
      {"\xff", R"("\xff")"},                                         // invalid byte
      {"\xc3", R"("\xc3")"},                                         // truncated
      {"\xc0\xaf", R"("\xc0\xaf")"},                                 // overlong "/"
      {"\xed\xa0\x80", R"("\xed\xa0\x80")"},                         // surrogate
      {"\xc2\x85", R"("\u0085")"},                                   // C1 control
      {"\xc2\xa0", R"("\u00a0")"},                                   // no-break space
      {"\xe2\x80\xae", R"("\u202e")"},                               // right-to-left override
      {"\xe2\x80\x8b", R"("\u200b")"},                               // zero width space
      {"\xef\xbb\xbf", R"("\ufeff")"},                               // byte order mark
      {"\xee\x80\x80", R"("\ue000")"},                               // private use
      {"\xe3\x80\x80", R"("\u3000")"},                               // ideographic space
      {"\xe2\x80\xa8", R"("\u2028")"},                               // line separator
      {"\xf4\x8f\xbf\xbf", R"("\U0010ffff")"},                       // noncharacter
      {"\xf3\xa0\x80\x81", R"("\U000e0001")"},                       // language tag
  };
  for (const auto& c : cases) EXPECT_EQ(Quote(c.in), c.want) << c.want;
}

TEST(TerminalSafe, EscapesTerminalControlsAndHiddenFormatCharacters) {
  const struct {
    std::string in;
    const char* want;
  } cases[] = {
      {"Hello\n\tWorld", "Hello\n\tWorld"},
      {"\x1b[31mred\x1b[0m", R"(\x1b[31mred\x1b[0m)"},
      {"a\rb\x00"
       "c\x7f"s,
       R"(a\x0db\x00c\x7f)"},
      {"\xc2\x9b"
       "2J",
       R"(\xc2\x9b2J)"},  // C1 CSI, encoded
      {"\x9b"
       "2J",
       R"(\x9b2J)"},  // C1 CSI, raw byte
      {"caf\xc3\xa9 \\ \"q\"", "caf\xc3\xa9 \\ \"q\""},
      {"\xc2\xa0\xff", "\xc2\xa0\xff"},  // not controls: left alone
      {"invoice\u202Efdp.exe", "invoice<U+202E>fdp.exe"},
      {"a\u061Cb\u200Bc\u200Fd\u202Ae\u2060f\u2069g\uFEFF",
       "a<U+061C>b<U+200B>c<U+200F>d<U+202A>e<U+2060>f<U+2069>g<U+FEFF>"},
      {"\u200A\u2010\u202F\u206A", "\u200A\u2010\u202F\u206A"},  // neighbours stay
  };
  for (const auto& c : cases) EXPECT_EQ(TerminalSafe(c.in), c.want) << c.want;
}

TEST(DecodeRune, ValidAndInvalid) {
  EXPECT_EQ(DecodeRune("\xe2\x80\x94x").rune, U'\u2014');
  EXPECT_EQ(DecodeRune("\xe2\x80\x94x").width, 3);
  for (const std::string& bad : {""s, "\x80"s, "\xe2\x80"s, "\xf5\x80\x80\x80"s, "\xe0\x80\x80"s}) {
    DecodedRune d = DecodeRune(bad);
    EXPECT_FALSE(d.valid);
    EXPECT_EQ(d.width, 1);
  }
}

}  // namespace
}  // namespace quorvel
