// SPDX-License-Identifier: GPL-3.0-or-later
#include "reader/link/frames.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "frame_builders.h"

namespace quorvel::reader {
namespace {

using testing::BinaryFrame;

// A case with no `want` is a frame that must be refused.
struct Case {
  const char* name;
  std::string frame;
  std::optional<std::string> want;
};

void check(const Case& c) {
  auto got = extractMessage(c.frame);
  if (c.want) {
    ASSERT_TRUE(got) << c.name;
    EXPECT_EQ(*got, *c.want) << c.name;
  } else {
    // value_or shows what a refused frame wrongly gave.
    EXPECT_FALSE(got) << c.name << " gave " << got.value_or("");
  }
}

TEST(ExtractMessage, BinaryForm) {
  // The binary length must equal the payload size exactly, and the flag may be only 0 or 1.
  // BinaryFrame("") is 1+1+8 = 10 bytes, so a cut to 9 ends inside the length field. With a tag it
  // is 26 bytes, and a cut to 12 ends inside the tag. The 0x00 error and 0x02 self-address tags
  // are not messages.
  const Case cases[] = {
      {"no sender tag", BinaryFrame("hello"), "hello"},
      {"sender tag", BinaryFrame("abc", 1), "abc"},
      {"sender-tag flag 2", BinaryFrame("abc", 2), std::nullopt},
      {"length one more", BinaryFrame("hello", 0, 6), std::nullopt},
      {"length one less", BinaryFrame("hello", 0, 4), std::nullopt},
      {"length overflowing", BinaryFrame("x", 0, ~std::uint64_t{0}), std::nullopt},
      {"empty payload", BinaryFrame(""), ""},
      {"tag only", "\x01", std::nullopt},
      {"length field cut", BinaryFrame("").substr(0, 9), std::nullopt},
      {"sender tag cut", BinaryFrame("", 1).substr(0, 12), std::nullopt},
      {"error response", std::string("\x00\x01", 2) + std::string(9, '\0'), std::nullopt},
      {"self-address response", "\x02" + std::string(96, 'k'), std::nullopt},
  };
  for (const auto& c : cases) check(c);
}

TEST(ExtractMessage, JSONForm) {
  // Member names match without regard to case, with Unicode folding (long s counts as s), while
  // the "received" value must match exactly. A later duplicate member replaces an earlier one,
  // except that a null type leaves the earlier type. Leading white space is refused and trailing
  // white space allowed. A null message is empty, Base64 needs its padding but may hold line
  // feeds, and escapes are decoded first.
  const Case cases[] = {
      {"plain", R"({"type":"received","message":"aGVsbG8="})", "hello"},
      {"sender tag", R"({"type":"received","message":"aGk=","senderTag":"t"})", "hi"},
      {"sender tag null", R"({"senderTag":null,"type":"received","message":"aGk="})", "hi"},
      {"type in other case", R"({"type":"Received","message":"aGk="})", std::nullopt},
      {"member name in other case", R"({"Type":"received","MESSAGE":"aGk="})", "hi"},
      {"long s folds to s",
       R"({"type":"received","me)"
       "\xC5\xBF"
       R"(sage":"aGk="})",
       "hi"},
      {"later member wins", R"({"type":"received","message":"aGk=","TYPE":"other"})", std::nullopt},
      {"later message wins", R"({"type":"received","message":5,"message":"aGk="})", "hi"},
      {"null type keeps the earlier", R"({"type":"received","type":null,"message":"aGk="})", "hi"},
      {"leading space", R"( {"type":"received","message":"aGk="})", std::nullopt},
      {"leading line feed", "\n{\"type\":\"received\",\"message\":\"aGk=\"}", std::nullopt},
      {"trailing white space", "{\"type\":\"received\",\"message\":\"aGk=\"} \r\n\t", "hi"},
      {"trailing text", R"({"type":"received","message":"aGk="}x)", std::nullopt},
      {"second object", R"({"type":"received","message":"aGk="}{})", std::nullopt},
      {"message null", R"({"type":"received","message":null})", ""},
      {"message missing", R"({"type":"received"})", std::nullopt},
      {"message a number", R"({"type":"received","message":5})", std::nullopt},
      {"message an object", R"({"type":"received","message":{"a":"aGk="}})", std::nullopt},
      {"sender tag a number", R"({"type":"received","message":"aGk=","senderTag":7})",
       std::nullopt},
      {"type missing", R"({"message":"aGk="})", std::nullopt},
      {"type a number", R"({"type":1,"message":"aGk="})", std::nullopt},
      {"unpadded Base64", R"({"type":"received","message":"aGVsbG8"})", std::nullopt},
      {"Base64 with a stray character", R"({"type":"received","message":"aGV*bG8="})",
       std::nullopt},
      {"padding inside", R"({"type":"received","message":"aGk=aGk="})", std::nullopt},
      {"line feeds in Base64", R"({"type":"received","message":"aGVs\nbG8=\r\n"})", "hello"},
      {"escaped Base64", R"({"type":"received","message":"\u0061Gk="})", "hi"},
      {"escape at the end of a long text", R"({"type":"received","message":"aGVsbG8h\u0061Gk="})",
       "hello!hi"},
      {"later message after an escaped one",
       R"({"message":"\u0061Gk=","type":"received","message":"aGVsbG8="})", "hello"},
      {"nested members ignored",
       R"({"x":[1,{"type":5,"message":2}],"type":"received","message":"aGk="})", "hi"},
      {"invalid UTF-8 elsewhere", "{\"type\":\"received\",\"message\":\"aGk=\",\"x\":\"\xff\"}",
       "hi"},
      {"broken JSON", R"({"type":"received","message":"aGk=")", std::nullopt},
      {"empty object", "{}", std::nullopt},
      {"array", R"([{"type":"received","message":"aGk="}])", std::nullopt},
  };
  for (const auto& c : cases) check(c);
}

// An empty frame has no type byte or object and is refused.
TEST(ExtractMessage, EmptyFrame) { check({"empty", "", std::nullopt}); }

// The envelope stays in the frame's own buffer: where the binary form has
// it, and where the JSON form had its Base64; only escaped text is copied.
TEST(ExtractEnvelope, LeftWhereTheFrameHasIt) {
  const struct {
    const char* what;
    std::string frame;
    std::size_t offset;
  } cases[] = {
      {"binary", BinaryFrame("hello"), 10},
      {"binary with a sender tag", BinaryFrame("hello", 1), 26},
      {"JSON", R"({"type":"received","message":"aGVsbG8="})", 30},
      {"JSON with an escape", R"({"type":"received","message":"\u0061GVsbG8="})", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A copy, because extractEnvelope may rewrite the frame: in the JSON cases "hello" is read
    // back from `frame` where the Base64 stood.
    std::string frame = c.frame;
    std::optional<EnvelopeAt> at = extractEnvelope(frame);
    ASSERT_TRUE(at);
    // With an escape the offset is 0, and `frame` still reads "hello" there, so the decoded text
    // ends up at the start of the frame's buffer.
    EXPECT_EQ(at->offset, c.offset);
    EXPECT_EQ(frame.substr(at->offset, at->size), "hello");
  }
}

}  // namespace
}  // namespace quorvel::reader
