// SPDX-License-Identifier: GPL-3.0-or-later
#include "nym/address.h"

#include <string>

#include <gtest/gtest.h>

namespace quorvel::nym {
namespace {

// Checks Base58 against known values in both directions and its rejection of characters outside
// the alphabet. It also checks the self-address decoder, which takes a 97-byte frame with tag 0x02
// and three 32-byte keys and gives "first.second@third" in Base58, along with the errors it gives
// for other frames. Last, it checks the recipient formatter's length check.
std::string bytes(std::initializer_list<unsigned char> b) {
  return std::string(b.begin(), b.end());
}

TEST(Base58, KnownValuesBothWays) {
  struct Case {
    std::string data;
    std::string want;
  } cases[] = {
      {"", ""},
      {"abc", "ZiCa"},
      {bytes({0x00, 0x00, 0x00, 0x00, 0x28, 0x7F, 0xB4, 0xCD}), "1111233QC4"},
      {std::string(3, '\0'), "111"},
      {std::string(31, '\0') + "\x01", std::string(31, '1') + "2"},
      {"\x39", "z"},   // 57, the last digit
      {"\x3a", "21"},  // 58
      {std::string(32, '\xff'), "JEKNVnkbo3jma5nREBBJCDoXFVeKkD56V3xKrvRmWxFG"},
  };
  // Each case must round-trip: encoding gives `want`, and decoding `want` gives back the exact
  // bytes, with leading zero bytes kept as '1' digits.
  for (const auto& c : cases) {
    EXPECT_EQ(encodeBase58(c.data), c.want) << "input of " << c.data.size() << " bytes";
    EXPECT_EQ(decodeBase58(c.want), c.data) << c.want;
  }
  // '0', 'O', 'I', 'l', a space and '+' each make decoding fail rather than being skipped.
  for (const char* bad : {"0", "O", "I", "l", "ab c", "+"}) EXPECT_FALSE(decodeBase58(bad)) << bad;
}

// Byte 0 is the tag and byte i is i*7+1 cut to a char, so the bytes vary by position; size 0 gives
// an empty frame.
std::string response(unsigned char tag, std::size_t size) {
  std::string frame(size, '\0');
  if (size > 0) frame[0] = static_cast<char>(tag);
  for (std::size_t i = 1; i < size; ++i) frame[i] = static_cast<char>(i * 7 + 1);
  return frame;
}

TEST(DecodeSelfAddressResponse, FormatsTheThreeKeys) {
  std::string frame = response(0x02, 97);
  auto addr = DecodeSelfAddressResponse(frame);
  ASSERT_TRUE(addr) << addr.error().message();
  std::string_view keys(frame);
  keys.remove_prefix(1);
  EXPECT_EQ(*addr, encodeBase58(keys.substr(0, 32)) + "." + encodeBase58(keys.substr(32, 32)) +
                       "@" + encodeBase58(keys.substr(64, 32)));
  // Each 32-byte key encodes to at most 44 characters, as the all-0xff case shows, and two
  // separators make 134.
  EXPECT_LE(addr->size(), 134u);
}

TEST(DecodeSelfAddressResponse, AllZeroKeys) {
  std::string ones(32, '1');
  // A one-byte frame is only the tag, so the 96 zero bytes after it are the keys, each encoding to
  // 32 '1's.
  EXPECT_EQ(DecodeSelfAddressResponse(response(0x02, 1) + std::string(96, '\0')).value(),
            ones + "." + ones + "@" + ones);
}

TEST(DecodeSelfAddressResponse, RejectsOtherFrames) {
  struct Case {
    std::string frame;
    std::string want;
  } cases[] = {
      {response(0x01, 97), "not a self-address response (97 bytes, tag 0x01)"},
      {"", "not a self-address response (0 bytes, tag 0xff)"},
      {response(0x02, 98), "not a self-address response (98 bytes, tag 0x02)"},
      {response(0x02, 96), "not a self-address response (96 bytes, tag 0x02)"},
      {response(0xAB, 97), "not a self-address response (97 bytes, tag 0xab)"},
  };
  // A frame of 96 or 98 bytes fails even with tag 0x02, so the length must be exactly 97; an empty
  // frame reports tag 0xff.
  for (const auto& c : cases) {
    auto addr = DecodeSelfAddressResponse(c.frame);
    ASSERT_FALSE(addr) << c.want;
    EXPECT_EQ(addr.error().message(), c.want);
  }
}

TEST(FormatRecipient, RejectsWrongLength) {
  auto addr = FormatRecipient(std::string(95, 'x'));
  ASSERT_FALSE(addr);
  EXPECT_EQ(addr.error().message(), "expected 96 recipient bytes, got 95");
}

}  // namespace
}  // namespace quorvel::nym
