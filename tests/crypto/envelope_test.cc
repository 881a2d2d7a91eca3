// SPDX-License-Identifier: GPL-3.0-or-later
// Opening envelopes: round trips through Seal, a known-answer envelope
// built by an independent implementation, and every way an envelope fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "common/guarded.h"
#include "reader/keys/crypto_primitives.h"
#include "reader/keys/envelope.h"
#include "reader/keys/key_text.h"
#include "reader/keys/private_key.h"
#include "reader/keys/seal.h"
#include "reader/store/submission_text.h"

namespace quorvel::reader {
namespace {

// RFC 7748 section 6.1: Bob is the reader, Alice the sender's ephemeral key.
constexpr std::string_view kReaderKey =
    "5dab087e624a8a4b79e17f8b83800ee66f3bb1292618b6fd1c2f8b27ff88e0eb";
// The private bytes of kEphemeralKey act as the known-answer envelope's ephemeral key and, in the
// wrong-key case, as a second reader key.
constexpr std::string_view kEphemeralKey =
    "77076d0a7318a57d3c16c17251b26645df4c2f87ebc0992ab177fba51db92c2a";

// The ephemeral public key follows the 33-byte header, so it fills bytes 33 to 64.
constexpr std::size_t kEphPubOffset = 33;
// Every envelope is its text plus 93 bytes: a 33-byte header, the 32-byte ephemeral public key, a
// 12-byte nonce and a 16-byte tag, in that order, as kTextAt and the truncation cases below bear
// out.
constexpr std::size_t kOverhead = 33 + 32 + 12 + 16;

// Turns fixed hex into raw bytes held in a std::string, the form envelopes take in these tests.
std::string bytesOf(std::string_view hexText) {
  std::vector<std::uint8_t> b = decodeHex(hexText).value();
  return {b.begin(), b.end()};
}

// Copies the first N decoded bytes into a fixed array; the hex must decode to at least N bytes,
// since copy_n reads N whatever the vector holds.
template <std::size_t N>
std::array<std::uint8_t, N> arrayOf(std::string_view hexText) {
  std::vector<std::uint8_t> b = decodeHex(hexText).value();
  std::array<std::uint8_t, N> a{};
  std::copy_n(b.begin(), N, a.begin());
  return a;
}

// Every test starts with the reader key from kReaderKey and must end with as many guarded buffers
// as it began with.
class Envelope : public testing::Test {
 protected:
  void SetUp() override {
    auto k = PrivateKey::FromBytes(arrayOf<32>(kReaderKey));
    ASSERT_TRUE(k);
    key_ = *k;
    // The baseline is counted after the key exists, so TearDown expects only the buffers made
    // during the test to be gone.
    liveAtStart_ = guarded::LiveCount();  // the key's own buffer included
  }
  // No call leaves a guarded buffer behind, whatever its outcome.
  void TearDown() override { EXPECT_EQ(guarded::LiveCount(), liveAtStart_); }

  // Seals to the fixture key's public key; a failure is recorded and an empty string returned, so
  // the test goes on and fails at its own checks.
  std::string seal(std::string_view text, const SealOptions& opts = {}) {
    Result<std::string> env = Seal(key_.PublicKey(), text, opts);
    EXPECT_TRUE(env) << env.error().message();
    return env.value_or("");
  }

  PrivateKey key_;
  std::size_t liveAtStart_ = 0;
};

TEST_F(Envelope, OpensKnownAnswerFromIndependentImplementation) {
  // Built outside this code base: X25519 of the two RFC keys, HKDF-SHA256
  // with 32 zero bytes of salt and "quorvel-v1", AES-256-GCM, nonce 00..0b,
  // a header of 0xaa bytes.
  const std::string known = bytesOf(
      "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
      "8520f0098930a754748b7ddcb43ef75a0dbf3a0d26381af4eba4a98eaa9b4e6a"
      "000102030405060708090a0b"
      "1407fa6a41d00e68857c2069c4cc86518bdfd0313d50543be0c7967a");
  // Opening bytes sealed elsewhere shows that key agreement, derivation and GCM match the
  // independent build, not just Seal.
  Result<std::string> text = decryptMessage(known, key_);
  ASSERT_TRUE(text) << text.error().message();
  EXPECT_EQ(*text, "known answer");

  // With ephemeral key, nonce and header pinned to the same values, Seal must reproduce the known
  // bytes exactly.
  SealOptions fixed;
  fixed.ephemeralKey = arrayOf<32>(kEphemeralKey);
  fixed.nonce = arrayOf<12>("000102030405060708090a0b");
  fixed.header.emplace();
  fixed.header->fill(0xaa);
  EXPECT_EQ(seal("known answer", fixed), known);
}

TEST_F(Envelope, RoundTrips) {
  // 24 << 20 is 25,165,824 bytes; the multiply-and-shift fills it with varied bytes rather than
  // one repeated value.
  std::string big(24 << 20, '\0');
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 2654435761u >> 13);
  const std::vector<Attachment> files = {{"a.bin", std::string("\x00\xff\x10", 3)},
                                         {"b.txt", "hi"}};
  // The cases are an empty text, bytes invalid as UTF-8 that include a NUL, a built submission
  // with attachments, and the large buffer.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"empty", ""},
      {"not UTF-8", std::string("\xff\xfe\x00\xc3(\x80", 6)},
      {"with attachments", BuildSubmissionText("hello\r\n", files)},
      {"24 MiB", big},
  };
  for (const auto& [name, text] : cases) {
    SCOPED_TRACE(name);
    std::string env = seal(text);
    // The overhead does not depend on the text: the empty case gives 93 bytes and the 24 MiB case
    // 25,165,917.
    EXPECT_EQ(env.size(), text.size() + kOverhead);
    Result<std::string> opened = decryptMessage(env, key_);
    ASSERT_TRUE(opened) << opened.error().message();
    // Compared with == so that a mismatch does not print 24 MiB operands.
    EXPECT_TRUE(*opened == text);
  }
  // Every length across the first AES blocks and the string's growth steps.
  for (std::size_t n = 1; n <= 80; ++n) {
    // The letter changes with n, so each length seals a different text.
    std::string text(n, static_cast<char>('a' + n % 26));
    Result<std::string> opened = decryptMessage(seal(text), key_);
    ASSERT_TRUE(opened) << n << ": " << opened.error().message();
    EXPECT_EQ(*opened, text);
  }
}

TEST_F(Envelope, TooShortIsRefusedBeforeAnyCryptography) {
  // 77 is header plus key plus nonce; lengths up to it are refused by a size check before any key
  // agreement, so no cause is attached.
  for (std::size_t n : {0, 1, 77}) {
    Result<std::string> r = decryptMessage(std::string(n, '\x01'), key_);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(), "packet too short (" + std::to_string(n) + " bytes)");
    EXPECT_EQ(r.error().cause(), nullptr);
  }
}

TEST_F(Envelope, CiphertextShorterThanTagFailsAuthentication) {
  const std::string env = seal("");  // 93 bytes: tag only
  // 78 is the first length past the size check and 92 is one short of the empty text's envelope;
  // each truncation leaves less than a full tag and must fail in GCM, not in the size check.
  for (std::size_t n = 78; n <= 92; ++n) {
    Result<std::string> r = decryptMessage(std::string_view(env).substr(0, n), key_);
    ASSERT_FALSE(r) << n;
    EXPECT_EQ(r.error().message(), "gcm open: cipher: message authentication failed");
  }
}

TEST_F(Envelope, LowOrderEphemeralKeyFailsKeyAgreement) {
  const std::vector<std::string_view> lowOrder = {
      "0000000000000000000000000000000000000000000000000000000000000000",
      "0000000000000000000000000000000000000000000000000000000000000080",  // masked to 0
      "0100000000000000000000000000000000000000000000000000000000000000",
      "e0eb7a7c3b41b8ae1656e3faf19fc46ada098deb9c32b1fd866205165f49b800",  // order 8
      "ecffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f",  // p - 1
  };
  const std::string good = seal("text");
  for (std::string_view point : lowOrder) {
    SCOPED_TRACE(point);
    std::string env = good;
    // Replaces the whole ephemeral public key with the point, keeping header, nonce and ciphertext
    // as they were.
    env.replace(kEphPubOffset, 32, bytesOf(point));
    Result<std::string> r = decryptMessage(env, key_);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(),
              "ecdh: x25519: low-order public key gives an all-zero shared value");
    // Unlike the size refusal, this error wraps an underlying cause.
    ASSERT_NE(r.error().cause(), nullptr);
  }
}

TEST_F(Envelope, WrongDerivationOrKeyFailsAuthentication) {
  // Each case changes one input to the derivation or the recipient, so key_ derives a different
  // AES key and only the tag check can catch it.
  SealOptions otherInfo;
  otherInfo.info = "quorvel-v2";
  SealOptions otherSalt;
  // The default salt is 32 zero bytes, as the known-answer test shows by leaving it unset;
  // changing the last byte alone must change the key.
  otherSalt.salt[31] = 1;
  // The ephemeral private key doubles as a second reader key, whose envelopes key_ cannot open.
  auto otherReader = PrivateKey::FromBytes(arrayOf<32>(kEphemeralKey));
  ASSERT_TRUE(otherReader);

  const std::vector<std::pair<std::string, std::string>> cases = {
      {"info", seal("text", otherInfo)},
      {"salt", seal("text", otherSalt)},
      {"reader key", Seal(otherReader->PublicKey(), "text").value()},
  };
  for (const auto& [name, env] : cases) {
    SCOPED_TRACE(name);
    Result<std::string> r = decryptMessage(env, key_);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(), "gcm open: cipher: message authentication failed");
  }
}

TEST_F(Envelope, HeaderBytesDoNotMatter) {
  const std::string env = seal("same text");
  // Flips all bits of each of the 33 header bytes; the envelope must still open to the same text,
  // so the header is neither decrypted nor authenticated.
  for (std::size_t i = 0; i < 33; ++i) {
    std::string changed = env;
    changed[i] = static_cast<char>(changed[i] ^ 0xff);
    Result<std::string> r = decryptMessage(changed, key_);
    ASSERT_TRUE(r) << "byte " << i << ": " << r.error().message();
    EXPECT_EQ(*r, "same text");
  }
}

TEST_F(Envelope, EveryBitAfterHeaderCountsButTopBitOfKey) {
  const std::string env = seal("bits");
  for (std::size_t i = kEphPubOffset; i < env.size(); ++i) {
    for (int bit = 0; bit < 8; ++bit) {
      std::string changed = env;
      changed[i] = static_cast<char>(changed[i] ^ (1 << bit));
      Result<std::string> r = decryptMessage(changed, key_);
      // Byte 64 is the last byte of the ephemeral public key (33 + 31); its top bit is masked off
      // before X25519, so flipping it leaves the shared value and the text unchanged.
      if (i == 64 && bit == 7) {
        ASSERT_TRUE(r) << r.error().message();
        EXPECT_EQ(*r, "bits");
        continue;
      }
      ASSERT_FALSE(r) << "byte " << i << " bit " << bit;
      // Every other flip must fail, either in key agreement or in GCM authentication.
      EXPECT_TRUE(r.error().message().starts_with("gcm open: ") ||
                  r.error().message().starts_with("ecdh: "))
          << r.error().message();
    }
  }
}

// Opened over its own bytes: the text lies where the ciphertext was, and an
// envelope that does not verify leaves no text behind, in either AES-GCM.
TEST_F(Envelope, OpenedInPlaceOrNotAtAll) {
  const std::string text(3000, 't');
  const std::string env = seal(text);
  // The text starts after header, ephemeral key and nonce, at byte 77.
  constexpr std::size_t kTextAt = 33 + 32 + 12;
  // Each case flips one bit; byte 0 lies in the header, so the untouched case still opens.
  const struct {
    const char* what;
    std::size_t flip;  // the byte changed; 0 for none (the header)
  } cases[] = {
      {"untouched", 0},
      {"ciphertext", kTextAt + 1500},
      {"tag", env.size() - 1},
      {"nonce", kTextAt - 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string buf = env;
    buf[c.flip] = static_cast<char>(buf[c.flip] ^ 0x01);
    // openEnvelopeInPlace decrypts inside buf and returns a view into it rather than a new string.
    Result<std::string_view> opened = openEnvelopeInPlace(buf, key_);
    if (c.flip == 0) {
      ASSERT_TRUE(opened) << opened.error().message();
      // The view starts exactly where the ciphertext was.
      EXPECT_EQ(opened->data(), buf.data() + kTextAt);
      EXPECT_TRUE(*opened == text);
      // Byte 0 was flipped, so the comparison starts at 1: the rest of the header, the key and the
      // nonce are left as they were.
      EXPECT_EQ(buf.substr(1, kTextAt - 1), env.substr(1, kTextAt - 1));
      continue;
    }
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().message(), "gcm open: cipher: message authentication failed");
    // After a failed open, no run of the plaintext remains anywhere in the buffer.
    EXPECT_EQ(buf.find("tttt"), std::string::npos);
  }
  // OpenSSL's open, where libsodium's cannot run, wipes what it decrypted.
  std::array<std::uint8_t, 32> aesKey{};
  // 64 bytes: 48 of ciphertext followed by a 16-byte tag, all 0x5a, which the test expects not to
  // verify.
  std::vector<std::uint8_t> sealed(64, 0x5a);
  auto gcm = newGcmOpener(aesKey);
  ASSERT_TRUE(gcm);
  const std::array<std::uint8_t, 12> nonce{};
  EXPECT_FALSE(gcmOpenInPlace(gcm->get(), nonce, sealed));
  // The 48 bytes before the tag must all be zero after the failed open; the tag bytes are not
  // checked.
  EXPECT_EQ(std::count(sealed.begin(), sealed.end() - 16, 0), 48);
}

}  // namespace
}  // namespace quorvel::reader
