// SPDX-License-Identifier: GPL-3.0-or-later
// Known-answer tests of the three primitives envelopes are made of: the
// Wycheproof vectors and the RFC 7748 / RFC 5869 examples.
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <boost/json.hpp>

#include "common/guarded.h"
#include "reader/keys/crypto_primitives.h"
#include "reader/keys/key_text.h"
#include "reader/keys/private_key.h"

namespace quorvel::reader {
namespace {

namespace json = boost::json;

// Reads the whole file from the directory the build names in QUORVEL_TESTVECTORS_DIR and parses
// it. A file that cannot be opened gives empty text, which does not parse, so a missing vector
// file stops the test instead of passing with no cases.
json::value loadVectors(const std::string& file) {
  std::ifstream in(std::string(QUORVEL_TESTVECTORS_DIR) + "/" + file);
  std::stringstream text;
  text << in.rdbuf();
  return json::parse(text.str());
}

// Bad hex records a non-fatal failure that names the value and yields an empty vector, so the test
// goes on and the case fails again at its own comparison.
std::vector<std::uint8_t> hex(const json::value& v) {
  auto bytes = decodeHex(std::string_view(v.as_string()));
  EXPECT_TRUE(bytes) << v;
  return bytes.value_or(std::vector<std::uint8_t>{});
}

// Expected values stay as the file's hex text, and encodeHex results are compared with them as
// strings.
std::string text(const json::value& v) { return std::string(v.as_string()); }

// Linear scan of the case's "flags" array; at() throws for a case with no "flags" key.
bool hasFlag(const json::object& t, std::string_view flag) {
  for (const json::value& f : t.at("flags").as_array()) {
    if (f.as_string() == flag) return true;
  }
  return false;
}

// X25519(priv, pub) through the same calls decryptMessage makes.
Result<std::string> agree(std::span<const std::uint8_t> priv, std::span<const std::uint8_t> pub) {
  // The private key is built first, so a bad scalar is reported before the public key is looked
  // at.
  QV_ASSIGN_OR_RETURN(PrivateKey k, PrivateKey::FromBytes(priv));
  // This check runs before first<kX25519KeySize>() takes a fixed-size view, which needs the span
  // to hold at least that many bytes.
  QV_RETURN_IF_ERROR(checkX25519PublicKey(pub));
  std::array<std::uint8_t, kX25519KeySize> shared{};
  // The zero-filled result buffer is thrown away on error; only a successful agreement reaches
  // encodeHex.
  QV_RETURN_IF_ERROR(k.Agree(pub.first<kX25519KeySize>(), shared));
  return encodeHex(shared);
}

Result<std::string> hkdf(std::span<const std::uint8_t> ikm, std::span<const std::uint8_t> salt,
                         std::span<const std::uint8_t> info, std::size_t size) {
  // The output buffer has the requested length, so hkdfSha256 derives exactly `size` bytes; a
  // length it refuses comes back as an error.
  std::vector<std::uint8_t> out(size);
  QV_RETURN_IF_ERROR(hkdfSha256(ikm, salt, info, out));
  return encodeHex(out);
}

// Each Wycheproof case flagged ZeroSharedSecret must be refused with the exact low-order message,
// and every other case must agree and match "shared".
TEST(X25519, WycheproofRefusesExactlyTheZeroSharedValues) {
  json::value doc = loadVectors("x25519_test.json");
  int refused = 0, agreed = 0;
  for (const json::value& g : doc.at("testGroups").as_array()) {
    for (const json::value& tv : g.at("tests").as_array()) {
      const json::object& t = tv.as_object();
      SCOPED_TRACE(testing::Message() << "tcId " << t.at("tcId") << " " << t.at("comment"));
      Result<std::string> shared = agree(hex(t.at("private")), hex(t.at("public")));
      if (hasFlag(t, "ZeroSharedSecret")) {
        ASSERT_FALSE(shared);
        EXPECT_EQ(shared.error().message(),
                  "x25519: low-order public key gives an all-zero shared value");
        ++refused;
      } else {
        ASSERT_TRUE(shared) << shared.error().message();
        EXPECT_EQ(*shared, text(t.at("shared")));
        ++agreed;
      }
    }
  }
  // The two counts prove that every group and case was visited. A changed file or a skipped group
  // shows up here even when each visited case passed.
  EXPECT_EQ(refused, 31);
  EXPECT_EQ(agreed, 487);
}

TEST(X25519, Rfc7748Examples) {
  json::value doc = loadVectors("rfc_vectors.json");
  const json::object& rfc = doc.at("x25519_rfc7748").as_object();
  for (const json::value& t : rfc.at("section_5_2_scalar_mult").as_array()) {
    SCOPED_TRACE(t.at("id"));
    Result<std::string> out = agree(hex(t.at("scalar")), hex(t.at("u_coordinate")));
    ASSERT_TRUE(out) << out.error().message();
    EXPECT_EQ(*out, text(t.at("output")));
  }

  // k = X25519(k, u), u = old k, starting from the base point.
  const json::object& iterated = rfc.at("section_5_2_iterated").as_object();
  // The file gives one value that serves as both the first k and the first u.
  std::vector<std::uint8_t> k = hex(iterated.at("initial_k_and_u"));
  std::vector<std::uint8_t> u = k;
  for (int i = 1; i <= 1000; ++i) {
    Result<std::string> next = agree(k, u);
    ASSERT_TRUE(next) << next.error().message();
    // The old k becomes the next u before k is replaced. Step 1 computes X25519(base, base), then
    // u = base and k = that result.
    u = k;
    // next came from encodeHex, so it always decodes.
    k = *decodeHex(*next);
    // Only rounds 1 and 1000 have expected values, under the keys "1" and "1000".
    if (i == 1 || i == 1000) {
      EXPECT_EQ(encodeHex(k), text(iterated.at("after_iterations").at(std::to_string(i))));
    }
  }

  // Each private key must derive its published public key, and both directions of the exchange
  // must give the same shared value.
  const json::object& dh = rfc.at("section_6_1_diffie_hellman").as_object();
  for (auto [priv, pub] :
       {std::pair{"alice_private", "alice_public"}, {"bob_private", "bob_public"}}) {
    Result<PrivateKey> key = PrivateKey::FromBytes(hex(dh.at(priv)));
    ASSERT_TRUE(key);
    EXPECT_EQ(encodeHex(key->PublicKey()), text(dh.at(pub)));
  }
  // value_or("") turns a failed agreement into a mismatch that is reported, instead of a
  // dereference of an error.
  EXPECT_EQ(agree(hex(dh.at("alice_private")), hex(dh.at("bob_public"))).value_or(""),
            text(dh.at("shared")));
  EXPECT_EQ(agree(hex(dh.at("bob_private")), hex(dh.at("alice_public"))).value_or(""),
            text(dh.at("shared")));
}

// Cases the file marks "invalid" must return an error. All other cases must succeed and match
// "okm".
TEST(Hkdf, WycheproofVectors) {
  json::value doc = loadVectors("hkdf_sha256_test.json");
  int checked = 0;
  for (const json::value& g : doc.at("testGroups").as_array()) {
    for (const json::value& tv : g.at("tests").as_array()) {
      const json::object& t = tv.as_object();
      SCOPED_TRACE(testing::Message() << "tcId " << t.at("tcId") << " " << t.at("comment"));
      Result<std::string> okm =
          hkdf(hex(t.at("ikm")), hex(t.at("salt")), hex(t.at("info")),
               static_cast<std::size_t>(t.at("size").to_number<std::int64_t>()));
      if (t.at("result") == "invalid") {
        EXPECT_FALSE(okm);
      } else {
        ASSERT_TRUE(okm) << okm.error().message();
        EXPECT_EQ(*okm, text(t.at("okm")));
      }
      ++checked;
    }
  }
  // Pins the number of cases read, so a truncated or changed file fails.
  EXPECT_EQ(checked, 86);
}

TEST(Hkdf, Rfc5869Examples) {
  json::value doc = loadVectors("rfc_vectors.json");
  for (const json::value& t : doc.at("hkdf_sha256_rfc5869").as_array()) {
    SCOPED_TRACE(t.at("id"));
    Result<std::string> okm =
        hkdf(hex(t.at("ikm")), hex(t.at("salt")), hex(t.at("info")),
             static_cast<std::size_t>(t.at("length").to_number<std::int64_t>()));
    ASSERT_TRUE(okm) << okm.error().message();
    EXPECT_EQ(*okm, text(t.at("okm")));
  }
}

TEST(AesGcm, WycheproofVectorsOfTheEnvelopeProfile) {
  json::value doc = loadVectors("aes_gcm_test.json");
  int valid = 0, invalid = 0;
  for (const json::value& gv : doc.at("testGroups").as_array()) {
    const json::object& g = gv.as_object();
    // Only the 256-bit key, 96-bit IV, 128-bit tag groups are run, the one parameter set the
    // envelope uses.
    if (g.at("keySize") != 256 || g.at("ivSize") != 96 || g.at("tagSize") != 128) continue;
    for (const json::value& tv : g.at("tests").as_array()) {
      const json::object& t = tv.as_object();
      if (!t.at("aad").as_string().empty()) continue;  // the envelope has no additional data
      SCOPED_TRACE(testing::Message() << "tcId " << t.at("tcId") << " " << t.at("comment"));
      std::vector<std::uint8_t> sealed = hex(t.at("ct"));
      std::vector<std::uint8_t> tag = hex(t.at("tag"));
      // The tag follows the ciphertext, the single sealed buffer both open calls take.
      sealed.insert(sealed.end(), tag.begin(), tag.end());

      Result<EvpCipherCtxPtr> gcm = newGcmOpener(hex(t.at("key")));
      ASSERT_TRUE(gcm) << gcm.error().message();
      // OpenSSL, and libsodium in locked memory where the CPU has AES-NI.
      std::vector<Result<std::string>> opened;
      opened.push_back(gcmOpen(gcm->get(), hex(t.at("iv")), sealed));
      // A second open runs only where locked GCM is available. It leases guarded scratch memory
      // and must reach the same outcome as the first.
      if (lockedGcmAvailable()) {
        Result<guarded::Scratch> work = guarded::Scratch::Lease();
        ASSERT_TRUE(work);
        opened.push_back(gcmOpenIn(work->bytes(), hex(t.at("key")), hex(t.at("iv")), sealed));
      }
      for (const Result<std::string>& msg : opened) {
        // Each path must reject an invalid case with the same authentication message, so neither
        // reveals more than the other.
        if (t.at("result") == "invalid") {
          ASSERT_FALSE(msg);
          EXPECT_EQ(msg.error().message(), "cipher: message authentication failed");
        } else {
          ASSERT_TRUE(msg) << msg.error().message();
          // The opened message is a byte string, viewed as bytes for hex comparison.
          EXPECT_EQ(encodeHex({reinterpret_cast<const std::uint8_t*>(msg->data()), msg->size()}),
                    text(t.at("msg")));
        }
      }
      // Counted once per case, not once per open path, so the totals do not depend on the CPU.
      ++(t.at("result") == "invalid" ? invalid : valid);
    }
  }
  EXPECT_EQ(valid, 21);
  EXPECT_EQ(invalid, 27);
}

}  // namespace
}  // namespace quorvel::reader
