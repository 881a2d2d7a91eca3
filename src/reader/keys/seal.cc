// SPDX-License-Identifier: GPL-3.0-or-later
#include "reader/keys/seal.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <climits>

#include "reader/keys/crypto_primitives.h"
#include "reader/keys/private_key.h"

namespace quorvel::reader {
namespace {

Status randomFill(std::span<std::uint8_t> out) {
  if (RAND_bytes(out.data(), static_cast<int>(out.size())) != 1) {
    return Fail(opensslError("RAND_bytes"));
  }
  return {};
}

// Wipes a fixed-size secret when the scope ends, on every way out.
template <std::size_t N>
struct Secret {
  std::array<std::uint8_t, N> bytes{};
  ~Secret() { OPENSSL_cleanse(bytes.data(), bytes.size()); }
};

// Appends AES-256-GCM(key, nonce, text) and its tag to `out`.
Status gcmSeal(std::span<const std::uint8_t> key, std::span<const std::uint8_t> nonce,
               std::string_view text, std::string& out) {
  EvpCipherCtxPtr ctx(EVP_CIPHER_CTX_new());
  if (!ctx ||
      EVP_EncryptInit_ex2(ctx.get(), EVP_aes_256_gcm(), key.data(), nonce.data(), nullptr) <= 0) {
    return Fail(opensslError("aes-256-gcm"));
  }
  // Room for the ciphertext and the tag is made after whatever `out` already holds. GCM's
  // ciphertext is exactly as long as the plaintext, so the tag goes at dst + text.size().
  std::size_t start = out.size();
  out.resize(start + text.size() + kGcmTagSize);
  auto* dst = reinterpret_cast<unsigned char*>(out.data() + start);
  const auto* src = reinterpret_cast<const unsigned char*>(text.data());
  // EVP_EncryptUpdate takes an int length, so the text is fed in pieces of at most 1 GiB. A 3 GiB
  // text takes three updates.
  constexpr std::size_t kChunk = std::size_t{1} << 30;
  for (std::size_t done = 0; done < text.size();) {
    int want = static_cast<int>(std::min(text.size() - done, kChunk));
    int got = 0;
    // GCM is a stream mode: each update must emit exactly its input, and any shortfall is treated
    // as an error.
    if (EVP_EncryptUpdate(ctx.get(), dst + done, &got, src + done, want) <= 0 || got != want) {
      return Fail(opensslError("aes-256-gcm"));
    }
    done += static_cast<std::size_t>(got);
  }
  int tail = 0;
  // For GCM the final step emits no bytes (tail must be 0). The tag is then read into the last
  // kGcmTagSize bytes reserved above.
  if (EVP_EncryptFinal_ex(ctx.get(), dst + text.size(), &tail) <= 0 || tail != 0 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_AEAD_GET_TAG, static_cast<int>(kGcmTagSize),
                          dst + text.size()) <= 0) {
    return Fail(opensslError("aes-256-gcm"));
  }
  return {};
}

}  // namespace

Result<std::string> Seal(std::span<const std::uint8_t> readerPub, std::string_view text,
                         const SealOptions& opts) {
  // The reader's key is checked before any random bytes are drawn or any key work is done, so a
  // bad key costs nothing.
  QV_RETURN_IF_ERROR_WRAP(checkX25519PublicKey(readerPub), "reader pubkey");

  // The raw ephemeral scalar sits in a Secret so it is wiped on every return; FromBytes copies it
  // into guarded memory, and from then on only `eph` is used.
  Secret<kX25519KeySize> ephRaw;
  if (opts.ephemeralKey) {
    ephRaw.bytes = *opts.ephemeralKey;
  } else {
    QV_RETURN_IF_ERROR_WRAP(randomFill(ephRaw.bytes), "ephemeral key");
  }
  QV_ASSIGN_OR_RETURN_WRAP(PrivateKey eph, PrivateKey::FromBytes(ephRaw.bytes), "ephemeral key");

  // Agree refuses an all-zero result, so a low-order reader key fails here instead of yielding a
  // predictable AES key.
  Secret<kX25519KeySize> shared;
  QV_RETURN_IF_ERROR_WRAP(eph.Agree(readerPub.first<kX25519KeySize>(), shared.bytes), "ecdh");
  Secret<kAes256KeySize> aesKey;
  // The ECDH output is the HKDF input key material. The salt defaults to zeros and the info to
  // kEnvelopeInfo; anything else gives a key the reader will not derive.
  QV_RETURN_IF_ERROR_WRAP(
      hkdfSha256(shared.bytes, opts.salt,
                 {reinterpret_cast<const std::uint8_t*>(opts.info.data()), opts.info.size()},
                 aesKey.bytes),
      "hkdf");

  std::array<std::uint8_t, kGcmNonceSize> nonce{};
  if (opts.nonce) {
    nonce = *opts.nonce;
  } else {
    QV_RETURN_IF_ERROR_WRAP(randomFill(nonce), "nonce");
  }
  std::array<std::uint8_t, kEnvelopeHeaderSize> header =
      opts.header.value_or(std::array<std::uint8_t, kEnvelopeHeaderSize>{});

  std::string out;
  // The reserved size is exact. The header is 33 bytes, the ephemeral public key 32 and the nonce
  // 12, then the ciphertext, which is as long as `text`, then the tag. A 100-byte text gives 177
  // bytes plus the tag.
  out.reserve(kEnvelopeHeaderSize + kX25519KeySize + kGcmNonceSize + text.size() + kGcmTagSize);
  out.append(header.begin(), header.end());
  out.append(eph.PublicKey().begin(), eph.PublicKey().end());
  out.append(nonce.begin(), nonce.end());
  QV_RETURN_IF_ERROR_WRAP(gcmSeal(aesKey.bytes, nonce, text, out), "gcm seal");
  return out;
}

}  // namespace quorvel::reader
