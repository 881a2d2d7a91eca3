// Envelopes built by a second, independent implementation (libsodium's
// X25519 and AES-256-GCM, HKDF written out from its HMAC-SHA256) must open
// byte for byte, and every single-bit change after the header must fail,
// except the top bit of the ephemeral key that X25519 ignores.
#include <gtest/gtest.h>
#include <sodium.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "reader/envelope.h"
#include "reader/private_key.h"

namespace quorvel::reader {
namespace {

using Key = std::array<std::uint8_t, 32>;

struct SodiumEnvelope {
  std::string bytes;
  std::string plaintext;
};

// HKDF-SHA256 with a 32-byte zero salt and one output block: T(1).
Key hkdf(const Key& ikm, std::string_view info) {
  Key salt{}, prk{}, okm{};
  crypto_auth_hmacsha256_state st;
  crypto_auth_hmacsha256_init(&st, salt.data(), salt.size());
  crypto_auth_hmacsha256_update(&st, ikm.data(), ikm.size());
  crypto_auth_hmacsha256_final(&st, prk.data());
  const unsigned char one = 0x01;
  crypto_auth_hmacsha256_init(&st, prk.data(), prk.size());
  crypto_auth_hmacsha256_update(&st, reinterpret_cast<const unsigned char*>(info.data()),
                                info.size());
  crypto_auth_hmacsha256_update(&st, &one, 1);
  crypto_auth_hmacsha256_final(&st, okm.data());
  return okm;
}

SodiumEnvelope seal(const Key& readerPub, std::size_t textLen) {
  SodiumEnvelope env;
  env.plaintext.resize(textLen);
  randombytes_buf(env.plaintext.data(), textLen);

  Key ephSecret{}, ephPub{}, shared{};
  randombytes_buf(ephSecret.data(), ephSecret.size());
  crypto_scalarmult_base(ephPub.data(), ephSecret.data());
  EXPECT_EQ(crypto_scalarmult(shared.data(), ephSecret.data(), readerPub.data()), 0);
  Key aesKey = hkdf(shared, "quorvel-v1");

  std::array<std::uint8_t, crypto_aead_aes256gcm_NPUBBYTES> nonce{};
  randombytes_buf(nonce.data(), nonce.size());
  std::string header(33, '\0');
  randombytes_buf(header.data(), header.size());

  std::string sealed(textLen + crypto_aead_aes256gcm_ABYTES, '\0');
  unsigned long long sealedLen = 0;
  crypto_aead_aes256gcm_encrypt(reinterpret_cast<unsigned char*>(sealed.data()), &sealedLen,
                                reinterpret_cast<const unsigned char*>(env.plaintext.data()),
                                textLen, nullptr, 0, nullptr, nonce.data(), aesKey.data());
  sealed.resize(sealedLen);

  env.bytes = header;
  env.bytes.append(reinterpret_cast<const char*>(ephPub.data()), ephPub.size());
  env.bytes.append(reinterpret_cast<const char*>(nonce.data()), nonce.size());
  env.bytes += sealed;
  return env;
}

class Differential : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_GE(sodium_init(), 0);
    if (crypto_aead_aes256gcm_is_available() == 0) {
      GTEST_SKIP() << "libsodium's AES-256-GCM needs AES-NI, which this CPU lacks";
    }
    randombytes_buf(secret_.data(), secret_.size());
    crypto_scalarmult_base(pub_.data(), secret_.data());
    key_ = PrivateKey::FromBytes(secret_).value();
  }

  Key secret_{}, pub_{};
  std::optional<PrivateKey> key_;
};

TEST_F(Differential, ThousandEnvelopesOpenByteForByte) {
  for (int i = 0; i < 1000; ++i) {
    // Lengths from empty through several AES blocks, and a few large ones.
    std::size_t len =
        i % 100 == 99 ? 65536 + static_cast<std::size_t>(i) : static_cast<std::size_t>(i % 97);
    SodiumEnvelope env = seal(pub_, len);
    auto opened = decryptMessage(env.bytes, *key_);
    ASSERT_TRUE(opened) << "envelope " << i << ": " << opened.error().message();
    ASSERT_EQ(*opened, env.plaintext) << "envelope " << i;
  }
}

TEST_F(Differential, EveryBitFlipAfterTheHeaderFailsButTheIgnoredOne) {
  SodiumEnvelope env = seal(pub_, 24);
  for (std::size_t byte = 33; byte < env.bytes.size(); ++byte) {
    for (int bit = 0; bit < 8; ++bit) {
      std::string flipped = env.bytes;
      flipped[byte] = static_cast<char>(flipped[byte] ^ (1 << bit));
      auto opened = decryptMessage(flipped, *key_);
      if (byte == 64 && bit == 7) {
        ASSERT_TRUE(opened) << opened.error().message();
        EXPECT_EQ(*opened, env.plaintext);
      } else {
        ASSERT_FALSE(opened) << "byte " << byte << " bit " << bit;
        const std::string& msg = opened.error().message();
        EXPECT_TRUE(msg.starts_with("gcm open: ") || msg.starts_with("ecdh: "))
            << "byte " << byte << " bit " << bit << ": " << msg;
      }
    }
  }
}

}  // namespace
}  // namespace quorvel::reader
