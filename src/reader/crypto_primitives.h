// The three primitives an envelope is made of, over OpenSSL 3 libcrypto:
// X25519 key agreement, HKDF-SHA256 and AES-256-GCM opening (12-byte nonce,
// 16-byte tag, no additional data). decryptMessage is built from these and
// the known-answer tests call them directly.
//
// Thread safety: every call builds its own OpenSSL contexts; key objects
// are only read. OpenSSL's error queue is per thread and left empty.
#pragma once

#include <openssl/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "common/error.h"

namespace quorvel::reader {

inline constexpr std::size_t kX25519KeySize = 32;
inline constexpr std::size_t kAes256KeySize = 32;
inline constexpr std::size_t kGcmNonceSize = 12;
inline constexpr std::size_t kGcmTagSize = 16;

struct EvpPkeyFree {
  void operator()(EVP_PKEY* k) const;
};
using EvpPkeyPtr = std::unique_ptr<EVP_PKEY, EvpPkeyFree>;

struct EvpCipherCtxFree {
  void operator()(EVP_CIPHER_CTX* c) const;
};
using EvpCipherCtxPtr = std::unique_ptr<EVP_CIPHER_CTX, EvpCipherCtxFree>;

// The error OpenSSL left for the failed step `what`, as "what: <reason>";
// clears the thread's error queue.
Error opensslError(std::string_view what);

// An X25519 public key object from its 32-byte little-endian form. Every
// 32-byte value is taken; the top bit of the last byte is ignored when the
// key is used, and unreduced values are accepted.
Result<EvpPkeyPtr> x25519PublicKey(std::span<const std::uint8_t> raw);

// shared = X25519(priv, peer). Fails when the result is all zeros, which a
// low-order peer key gives. On failure `shared` holds zeros.
Status x25519(EVP_PKEY* priv, EVP_PKEY* peer, std::span<std::uint8_t, kX25519KeySize> shared);

// Fills `out` with HKDF-SHA256(ikm, salt, info). An empty salt stands for
// the hash length of zeros, as RFC 5869 defines; more than 255 hash lengths
// of output fail. On failure `out` holds zeros.
Status hkdfSha256(std::span<const std::uint8_t> ikm, std::span<const std::uint8_t> salt,
                  std::span<const std::uint8_t> info, std::span<std::uint8_t> out);

// The block cipher step: AES-256 takes a 32-byte key and nothing else.
Status checkAes256Key(std::span<const std::uint8_t> key);

// The mode step: an AES-256-GCM decryption context keyed with `key` (which
// checkAes256Key has accepted), set for 12-byte nonces. The context holds
// its own copy of the key schedule and wipes it when freed.
Result<EvpCipherCtxPtr> newGcmOpener(std::span<const std::uint8_t> key);

// Opens `sealed` (ciphertext with the 16-byte tag appended) under `nonce`
// with no additional data, writing the text straight into the result. A tag
// that does not verify and a `sealed` shorter than the tag fail alike. The
// context is used up: one Open per newGcmOpener.
Result<std::string> gcmOpen(EVP_CIPHER_CTX* ctx, std::span<const std::uint8_t> nonce,
                            std::span<const std::uint8_t> sealed);

}  // namespace quorvel::reader
