// SPDX-License-Identifier: GPL-3.0-or-later
// Envelopes built by a second, independent implementation (libsodium's
// X25519 and AES-256-GCM, HKDF written out from its HMAC-SHA256) must open
// byte for byte, and every single-bit change after the header must fail,
// except the top bit of the ephemeral key that X25519 ignores. The reader's
// X25519, on libsodium itself, is checked against OpenSSL's.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <sodium.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "reader/keys/envelope.h"
#include "reader/keys/private_key.h"

namespace quorvel::reader {
namespace {

using Key = std::array<std::uint8_t, 32>;

struct SodiumEnvelope {
  std::string bytes;
  std::string plaintext;
};

// HKDF-SHA256 with a 32-byte zero salt and one output block: T(1).
Key hkdf(const Key& ikm, std::string_view info) {
  // Extract: PRK = HMAC(zero salt, ikm); expand: T(1) = HMAC(PRK, info ‖ 0x01). One SHA-256 block
  // already gives the 32 key bytes.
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

// Builds 33 random header bytes, the 32-byte ephemeral public key, the nonce, then ciphertext with
// its 16-byte tag, returning the plaintext alongside.
SodiumEnvelope seal(const Key& readerPub, std::size_t textLen) {
  SodiumEnvelope env;
  env.plaintext.resize(textLen);
  randombytes_buf(env.plaintext.data(), textLen);

  Key ephSecret{}, ephPub{}, shared{};
  randombytes_buf(ephSecret.data(), ephSecret.size());
  crypto_scalarmult_base(ephPub.data(), ephSecret.data());
  // libsodium returns nonzero only for an all-zero shared value, which a key from
  // crypto_scalarmult_base never gives.
  EXPECT_EQ(crypto_scalarmult(shared.data(), ephSecret.data(), readerPub.data()), 0);
  Key aesKey = hkdf(shared, "quorvel-v1");

  std::array<std::uint8_t, crypto_aead_aes256gcm_NPUBBYTES> nonce{};
  randombytes_buf(nonce.data(), nonce.size());
  std::string header(33, '\0');
  randombytes_buf(header.data(), header.size());

  std::string sealed(textLen + crypto_aead_aes256gcm_ABYTES, '\0');
  unsigned long long sealedLen = 0;
  // No additional data is passed, so the header is not bound to the ciphertext; the bit-flip test
  // starts after it.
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
    // libsodium's AES-256-GCM runs only where the CPU supports it; elsewhere the tests are
    // skipped.
    if (crypto_aead_aes256gcm_is_available() == 0) {
      GTEST_SKIP() << "libsodium's AES-256-GCM needs AES-NI, which this CPU lacks";
    }
    randombytes_buf(secret_.data(), secret_.size());
    crypto_scalarmult_base(pub_.data(), secret_.data());
    // The reader's key is built from the same secret whose public half libsodium computed in
    // `pub_`.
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
    // For example i = 99 gives 65635 bytes and i = 150 gives 53; ten of the thousand lengths are
    // large.
    SodiumEnvelope env = seal(pub_, len);
    auto opened = decryptMessage(env.bytes, *key_);
    ASSERT_TRUE(opened) << "envelope " << i << ": " << opened.error().message();
    ASSERT_EQ(*opened, env.plaintext) << "envelope " << i;
  }
}

TEST_F(Differential, EveryBitFlipAfterTheHeaderFailsButTheIgnoredOne) {
  SodiumEnvelope env = seal(pub_, 24);
  // A 24-byte plaintext makes 33 + 32 + 12 + 24 + 16 = 117 bytes, so 84 bytes × 8 bits = 672 flips
  // are tried.
  for (std::size_t byte = 33; byte < env.bytes.size(); ++byte) {
    for (int bit = 0; bit < 8; ++bit) {
      std::string flipped = env.bytes;
      flipped[byte] = static_cast<char>(flipped[byte] ^ (1 << bit));
      auto opened = decryptMessage(flipped, *key_);
      // Byte 64 is 33 + 31, the last byte of the ephemeral key, and bit 7 is its top bit.
      if (byte == 64 && bit == 7) {
        ASSERT_TRUE(opened) << opened.error().message();
        EXPECT_EQ(*opened, env.plaintext);
      } else {
        ASSERT_FALSE(opened) << "byte " << byte << " bit " << bit;
        const std::string& msg = opened.error().message();
        // A flip may be refused during key agreement or only show up when GCM opens; either prefix
        // is accepted.
        EXPECT_TRUE(msg.starts_with("gcm open: ") || msg.starts_with("ecdh: "))
            << "byte " << byte << " bit " << bit << ": " << msg;
      }
    }
  }
}

// OpenSSL's X25519 derivation; nullopt where it refuses the peer value.
std::optional<Key> opensslAgree(const Key& priv, const Key& peer, Key& pub) {
  EVP_PKEY* k = EVP_PKEY_new_raw_private_key(EVP_PKEY_X25519, nullptr, priv.data(), priv.size());
  EVP_PKEY* p = EVP_PKEY_new_raw_public_key(EVP_PKEY_X25519, nullptr, peer.data(), peer.size());
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_from_pkey(nullptr, k, nullptr);
  // `len` is in/out: the buffer size on entry, the bytes written by EVP_PKEY_derive on return.
  std::size_t pubLen = pub.size(), len = 32;
  Key shared{};
  // The chain stops at the first failure; OpenSSL's free functions accept null, so cleanup below
  // needs no checks.
  bool ok = k != nullptr && p != nullptr && ctx != nullptr &&
            EVP_PKEY_get_raw_public_key(k, pub.data(), &pubLen) > 0 &&
            EVP_PKEY_derive_init(ctx) > 0 && EVP_PKEY_derive_set_peer(ctx, p) > 0 &&
            EVP_PKEY_derive(ctx, shared.data(), &len) > 0;
  EVP_PKEY_CTX_free(ctx);
  EVP_PKEY_free(p);
  EVP_PKEY_free(k);
  if (!ok) return std::nullopt;
  return shared;
}

TEST(X25519, AgreesWithOpenSSLOnEveryPeerValue) {
  ASSERT_GE(sodium_init(), 0);
  // Random values (half of them on the twist, half with the ignored top bit
  // set), then the low-order points and the unreduced encodings, each also
  // with the top bit set.
  std::vector<Key> peers(500);
  for (Key& k : peers) randombytes_buf(k.data(), k.size());
  for (std::uint8_t first : {0x00, 0x01, 0xec, 0xed, 0xee, 0xff}) {
    Key k{};
    k[0] = first;
    // Encodings are little-endian, so byte 0 is least significant; with p = 2^255 − 19, 0xed in
    // byte 0 between 0xff bytes and a final 0x7f gives p.
    if (first >= 0xec) {  // p - 1, p, p + 1 and 2^255 - 1
      std::fill(k.begin() + 1, k.end() - 1, 0xff);
      k[31] = 0x7f;
    }
    peers.push_back(k);
  }
  peers.push_back({0xe0, 0xeb, 0x7a, 0x7c, 0x3b, 0x41, 0xb8, 0xae, 0x16, 0x56, 0xe3,
                   0xfa, 0xf1, 0x9f, 0xc4, 0x6a, 0xda, 0x09, 0x8d, 0xeb, 0x9c, 0x32,
                   0xb1, 0xfd, 0x86, 0x62, 0x05, 0x16, 0x5f, 0x49, 0xb8, 0x00});
  peers.push_back({0x5f, 0x9c, 0x95, 0xbc, 0xa3, 0x50, 0x8c, 0x24, 0xb1, 0xd0, 0xb1,
                   0x55, 0x9c, 0x83, 0xef, 0x5b, 0x04, 0x44, 0x5c, 0xc4, 0x58, 0x1c,
                   0x8e, 0x86, 0xd8, 0x22, 0x4e, 0xdd, 0xd0, 0x9f, 0x11, 0x57});
  // The eight fixed values (six built plus two listed) each get a copy with bit 255 set, giving
  // 516 peers in all.
  for (std::size_t i = peers.size() - 8, end = peers.size(); i < end; ++i) {
    Key high = peers[i];
    high[31] |= 0x80;
    peers.push_back(high);
  }

  int refused = 0;
  for (const Key& peer : peers) {
    std::string peerHex(2 * peer.size() + 1, '\0');
    // The buffer has room for the terminating NUL; the hex of the peer labels any failure.
    SCOPED_TRACE(sodium_bin2hex(peerHex.data(), peerHex.size(), peer.data(), peer.size()));
    Key priv{}, pub{}, shared{};
    randombytes_buf(priv.data(), priv.size());
    std::optional<Key> theirs = opensslAgree(priv, peer, pub);
    Result<PrivateKey> key = PrivateKey::FromBytes(priv);
    ASSERT_TRUE(key) << key.error().message();
    // OpenSSL's public key for the same private bytes must equal ours.
    EXPECT_EQ(key->PublicKey(), pub);
    Status ours = key->Agree(peer, shared);
    // Both implementations must refuse exactly the same peer values.
    ASSERT_EQ(ours.has_value(), theirs.has_value());
    if (theirs) {
      EXPECT_EQ(shared, *theirs);
    } else {
      EXPECT_EQ(ours.error().message(),
                "x25519: low-order public key gives an all-zero shared value");
      // On refusal the output stays all zero.
      EXPECT_EQ(shared, Key{});
      ++refused;
    }
  }
  EXPECT_EQ(refused, 14);  // 0, 1, p - 1, p, p + 1 and the two of order 8, each twice
}

}  // namespace
}  // namespace quorvel::reader
