// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/base64.h"

#include <optional>

#include <gtest/gtest.h>

namespace quorvel::base64 {
namespace {

TEST(Base64, DecodeStrict) {
  const struct {
    const char* in;
    std::optional<std::string> want;  // nullopt: must fail
  } cases[] = {
      {"", ""},
      {"aGVsbG8=", "hello"},
      {"aGk=", "hi"},
      {"aQ==", "i"},
      {"aGVsbG8h", "hello!"},
      {"aGVs\r\nbG8=\r\n", "hello"},  // CR and LF skipped anywhere
      {"\na\nG\nk\n=\n", "hi"},
      {"aQ=\n=", "i"},
      {"aGVsbG9=", "hello"},  // unused low bits set
      {"aR==", "i"},
      {"aGVs bG8=", std::nullopt},  // space inside
      {" aGk=", std::nullopt},
      {"aGk=\t", std::nullopt},
      {"aGVsbG8", std::nullopt},  // padding missing
      {"aGk", std::nullopt},
      {"a", std::nullopt},
      {"=", std::nullopt},
      {"a===", std::nullopt},
      {"aG=k", std::nullopt},  // padding before the end
      {"aQ=", std::nullopt},
      {"aQ=x", std::nullopt},
      {"aQ==aQ==", std::nullopt},  // data after padding
      {"aGk=\nx", std::nullopt},
      {"aGk-", std::nullopt},  // URL alphabet is not standard
      {"aGk_", std::nullopt},
  };
  for (const auto& c : cases) {
    Result<std::string> got = Decode(c.in);
    if (c.want) {
      ASSERT_TRUE(got) << c.in << ": " << got.error().message();
      EXPECT_EQ(*got, *c.want) << c.in;
    } else {
      EXPECT_FALSE(got) << c.in;
    }
  }
}

// Text given in pieces decodes as it does whole, wherever it is cut: the same
// bytes, or the same error at the same offset.
TEST(Base64, PiecesDecodeAsTheWhole) {
  for (std::string_view text :
       {"aGVsbG8h", "aGVsbG8=", "aQ==", "aQ=\n=", "aGVs\r\nbG8=\r\n", "aGVs bG8=", "aGVsbG8",
        "aQ=", "aQ==aQ==", "aGk=\nx", "aG=k", "=", "YWJjZGVmZ2hpamtsbW5vcA=="}) {
    const Result<std::string> whole = Decode(text);
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
      SCOPED_TRACE(testing::Message() << "\"" << text << "\" cut at " << cut);
      Decoder decoder;
      std::string out(MaxDecodedSize(text.size()) + 3, '\0');
      Result<std::size_t> first = decoder.Feed(text.substr(0, cut), out.data());
      Result<std::size_t> second =
          first ? decoder.Feed(text.substr(cut), out.data() + *first) : first;
      Status end = second ? decoder.Finish() : Status(std::unexpected(second.error()));
      if (whole) {
        ASSERT_TRUE(end) << end.error().message();
        EXPECT_EQ(out.substr(0, *first + *second), *whole);
      } else {
        ASSERT_FALSE(end);
        EXPECT_EQ(end.error().message(), whole.error().message());
      }
    }
  }
  // Without the line feeds counted, an offset is one in the joined lines.
  Decoder joined(/*countLineFeeds=*/false);
  char out[8];
  Result<std::size_t> got = joined.Feed("aGVs\nbG8\n*", out);
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().message(), "illegal base64 data at input byte 7");
}

TEST(Base64, DecodeInPlaceWritesOverItsText) {
  std::string text = "aGVs\r\nbG8h";
  Result<std::size_t> n = DecodeInPlace(text);
  ASSERT_TRUE(n);
  EXPECT_EQ(text.substr(0, *n), "hello!");
  std::string bad = "aGk*";
  EXPECT_FALSE(DecodeInPlace(bad));
}

TEST(Base64, ErrorNamesTheOffendingByte) {
  Result<std::string> got = Decode("aGVs bG8=");
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().message(), "illegal base64 data at input byte 4");
}

TEST(Base64, EncodeRoundTrip) {
  std::string all;
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  for (std::size_t n : {0u, 1u, 2u, 3u, 4u, 255u, 256u}) {
    std::string data = all.substr(0, n);
    std::string text = Encode(data);
    EXPECT_EQ(text.size() % 4, 0u);
    EXPECT_EQ(Decode(text).value(), data) << n;
  }
  EXPECT_EQ(Encode("hello"), "aGVsbG8=");
}

}  // namespace
}  // namespace quorvel::base64
