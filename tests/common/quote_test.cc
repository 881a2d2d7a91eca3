// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/quote.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "tests/common/default_ignorables.h"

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
      {"\u200A\u2010\u202F\u2027\u202F", "\u200A\u2010\u202F\u2027\u202F"},  // neighbours stay
      // A name that would break its line, or reverse its real ending.
      {"photo.jpg\u2028.desktop", "photo.jpg<U+2028>.desktop"},
      {"evil\u202Efdp.exe\u2029", "evil<U+202E>fdp.exe<U+2029>"},
      // The rest of Unicode's format characters, joiners included.
      {"a\u00ADb\u180Ec\u200Cd\u200De\u206Af\u206Fg\uFFF9h\U0001BCA0i",
       "a<U+00AD>b<U+180E>c<U+200C>d<U+200D>e<U+206A>f<U+206F>g<U+FFF9>h<U+1BCA0>i"},
      // Blank fillers and variation selectors: invisible in a name.
      {"\u115F\u1160\u3164\uFFA0\u2800", "<U+115F><U+1160><U+3164><U+FFA0><U+2800>"},
      {"x\uFE0Fy\U000E0100", "x<U+FE0F>y<U+E0100>"},
      // Tag characters spell hidden ASCII; the whole block is shown.
      {"ok\U000E0000\U000E0068\U000E0069\U000E007F", "ok<U+E0000><U+E0068><U+E0069><U+E007F>"},
  };
  for (const auto& c : cases) EXPECT_EQ(TerminalSafe(c.in), c.want) << c.want;
}

TEST(TerminalSafe, EveryFormatCharacterIsShown) {
  // Spot checks across the table: the first and last of runs, and neighbours
  // just outside them.
  for (char32_t r : {0x00AD,  0x0600,  0x0605,  0x061C,  0x06DD,  0x070F,  0x0890, 0x08E2,  0x200B,
                     0x200F,  0x202A,  0x2060,  0x2064,  0x2066,  0xFEFF,  0xFFFB, 0x110BD, 0x110CD,
                     0x13430, 0x13438, 0x1D173, 0x1D17A, 0xE0001, 0xE0020, 0xE007F}) {
    EXPECT_TRUE(IsHiddenFormat(r)) << std::hex << static_cast<unsigned>(r);
  }
  for (char32_t r : {0x00AC, 0x00AE, 0x0606, 0x200A, 0x2010, 0xFEFE, 0xFFFC, 0x1D172, 0xE1000}) {
    EXPECT_FALSE(IsHiddenFormat(r)) << std::hex << static_cast<unsigned>(r);
  }
}

// Every character a renderer may draw as nothing (Default_Ignorable_Code_Point)
// is shown as its code, in a name and in a message alike, except the joiners
// and variation selectors that a message needs; the characters beside them stay.
TEST(TerminalSafe, EveryDefaultIgnorableIsShown) {
  const auto messageKeeps = [](char32_t r) {
    return r == 0x200C || r == 0x200D || (r >= 0x180B && r <= 0x180D) || r == 0x180F ||
           (r >= 0xFE00 && r <= 0xFE0F) || (r >= 0xE0100 && r <= 0xE01EF);
  };
  for (char32_t r : testing::DefaultIgnorableSamples()) {
    const std::string in = fmt::format("a{}b", testing::Utf8(r));
    const std::string code = fmt::format("a<U+{:04X}>b", static_cast<unsigned>(r));
    EXPECT_EQ(TerminalSafe(in), code);
    EXPECT_EQ(MessageSafe(in), messageKeeps(r) ? in : code);
  }
  for (char32_t r : testing::kBesideDefaultIgnorables) {
    const std::string in = fmt::format("a{}b", testing::Utf8(r));
    EXPECT_EQ(TerminalSafe(in), in) << std::hex << static_cast<unsigned>(r);
    EXPECT_EQ(MessageSafe(in), in) << std::hex << static_cast<unsigned>(r);
  }
}

TEST(MessageSafe, KeepsTheJoinersAMessageNeedsAndShowsWhatReordersOrHides) {
  const struct {
    std::string in;
    std::string want;
  } cases[] = {
      // Persian: "mi-khaham" with its zero-width non-joiner, as sent.
      {"\u0645\u06CC\u200C\u062E\u0648\u0627\u0647\u0645",
       "\u0645\u06CC\u200C\u062E\u0648\u0627\u0647\u0645"},
      // Emoji sequences: woman technologist (ZWJ), red heart with its
      // presentation selector, and an ideographic variation selector.
      {"\U0001F469\u200D\U0001F4BB \u2764\uFE0F \u845B\U000E0100",
       "\U0001F469\u200D\U0001F4BB \u2764\uFE0F \u845B\U000E0100"},
      // An Arabic number sign is a visible mark of its own.
      {"\u0600\u0661\u0662 \u06DD", "\u0600\u0661\u0662 \u06DD"},
      // Bidirectional controls cannot reorder the text shown.
      {"pay \u202E0001\u202C now, \u2067x\u2069 \u200F",
       "pay <U+202E>0001<U+202C> now, <U+2067>x<U+2069> <U+200F>"},
      // Nor can anything invisible hide words or pass as a line break.
      {"a\u200Bb\uFEFF\u2060c\U000E0041\U000E0042\u2028d\u3164",
       "a<U+200B>b<U+FEFF><U+2060>c<U+E0041><U+E0042><U+2028>d<U+3164>"},
      {"line\n\tnext\x1b[2J\r", "line\n\tnext\\x1b[2J\\x0d"},
      // Mongolian: a free variation selector shapes the letter before it.
      {"\u1820\u180B\u1821", "\u1820\u180B\u1821"},
  };
  for (const auto& c : cases) EXPECT_EQ(MessageSafe(c.in), c.want) << c.want;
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
