// SPDX-License-Identifier: GPL-3.0-or-later
// The private key object: its agreement after the guarded memory it lives
// in has been purged, as Instance::Close does.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <utility>

#include "common/guarded.h"
#include "reader/keys/envelope.h"
#include "reader/keys/private_key.h"
#include "reader/keys/seal.h"

namespace quorvel::reader {
namespace {

constexpr std::string_view kWiped = "x25519: the private key has been wiped";

TEST(PrivateKey, PurgeWipesTheKeyForEveryCopy) {
  std::array<std::uint8_t, 32> raw{};
  raw.fill(0x42);
  Result<PrivateKey> key = PrivateKey::FromBytes(raw);
  ASSERT_TRUE(key) << key.error().message();
  const PrivateKey copy = *key;
  const std::string env = Seal(key->PublicKey(), "before close").value();
  ASSERT_EQ(decryptMessage(env, copy).value_or(""), "before close");

  guarded::Purge();

  const PrivateKey empty;  // never held a key: fails the same way
  for (const PrivateKey* k : {&std::as_const(*key), &copy, &empty}) {
    Result<std::string> r = decryptMessage(env, *k);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(), "ecdh: " + std::string(kWiped));
    std::array<std::uint8_t, 32> shared;
    shared.fill(0xff);
    ASSERT_FALSE(k->Agree(std::span<const std::uint8_t>(raw).first<32>(), shared));
    EXPECT_EQ(shared, (std::array<std::uint8_t, 32>{}));
  }
  // The public key is no secret and stays readable.
  EXPECT_EQ(copy.PublicKey(), key->PublicKey());
}

}  // namespace
}  // namespace quorvel::reader
