// SPDX-License-Identifier: GPL-3.0-or-later
// The three primitives an envelope is made of: X25519 key agreement (over
// libsodium, which reads the private key where it lies, in guarded memory),
// HKDF-SHA256 (over libsodium's HMAC-SHA256) and AES-256-GCM opening
// (12-byte nonce, 16-byte tag, no additional data; libsodium where the CPU
// allows, else OpenSSL 3 libcrypto). decryptMessage is built from these and
// the known-answer tests call them directly.
//
// Thread safety: every call builds its own OpenSSL contexts; keys are only
// read. OpenSSL's error queue is per thread and left empty.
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

struct EvpCipherCtxFree {
  void operator()(EVP_CIPHER_CTX* c) const;
};
using EvpCipherCtxPtr = std::unique_ptr<EVP_CIPHER_CTX, EvpCipherCtxFree>;

// The error OpenSSL left for the failed step `what`, as "what: <reason>";
// clears the thread's error queue.
Error opensslError(std::string_view what);

// Checks an X25519 public key in its little-endian form: every 32-byte value
// is taken; the top bit of the last byte is ignored when the key is used,
// and unreduced values are accepted.
Status checkX25519PublicKey(std::span<const std::uint8_t> raw);

// shared = X25519(priv, peer), the scalar clamped. `priv` is read in place
// and copied nowhere but into `shared`, which the computation uses for the
// clamped scalar before the result overwrites it: give it memory that may
// hold the key. Fails when the result is all zeros, which a low-order peer
// key gives. On failure `shared` holds zeros.
Status x25519(std::span<const std::uint8_t, kX25519KeySize> priv,
              std::span<const std::uint8_t, kX25519KeySize> peer,
              std::span<std::uint8_t, kX25519KeySize> shared);

// pub = X25519(priv, 9); `pub` is used like `shared` above.
void x25519Base(std::span<const std::uint8_t, kX25519KeySize> priv,
                std::span<std::uint8_t, kX25519KeySize> pub);

// Fills `out` with HKDF-SHA256(ikm, salt, info). An empty salt stands for
// the hash length of zeros, as RFC 5869 defines; more than 255 hash lengths
// of output fail. On failure `out` holds zeros. Runs on libsodium's
// HMAC-SHA256 with its state and the pseudorandom key in a guarded scratch
// area of its own.
Status hkdfSha256(std::span<const std::uint8_t> ikm, std::span<const std::uint8_t> salt,
                  std::span<const std::uint8_t> info, std::span<std::uint8_t> out);

// What hkdfSha256In needs of `work`.
inline constexpr std::size_t kHkdfWorkSize = 288;

// hkdfSha256 with the HMAC state and the pseudorandom key in `work` (at
// least kHkdfWorkSize bytes, 16-byte aligned: locked memory the caller
// holds), which it leaves wiped.
Status hkdfSha256In(std::span<std::uint8_t> work, std::span<const std::uint8_t> ikm,
                    std::span<const std::uint8_t> salt, std::span<const std::uint8_t> info,
                    std::span<std::uint8_t> out);

// What gcmOpenIn needs of `work`: libsodium's AES-256-GCM state.
inline constexpr std::size_t kGcmWorkSize = 512;

// Whether libsodium's AES-256-GCM runs on this CPU (it needs AES-NI and
// PCLMUL): only then can the key schedule stay in locked memory.
bool lockedGcmAvailable();

// Opens `sealed` (ciphertext with the 16-byte tag appended) under `key` and
// `nonce`, no additional data, with the expanded key in `work` (at least
// kGcmWorkSize bytes, 16-byte aligned), which it leaves wiped. Only where
// lockedGcmAvailable(). Fails as gcmOpen does.
Result<std::string> gcmOpenIn(std::span<std::uint8_t> work, std::span<const std::uint8_t> key,
                              std::span<const std::uint8_t> nonce,
                              std::span<const std::uint8_t> sealed);
// gcmOpenIn over the bytes of `sealed`: the text takes the ciphertext's
// place and its length is returned. On failure the ciphertext's bytes are
// wiped, so that no text that did not verify stays behind.
Result<std::size_t> gcmOpenInPlaceIn(std::span<std::uint8_t> work,
                                     std::span<const std::uint8_t> key,
                                     std::span<const std::uint8_t> nonce,
                                     std::span<std::uint8_t> sealed);

// The block cipher step: AES-256 takes a 32-byte key and nothing else.
Status checkAes256Key(std::span<const std::uint8_t> key);

// Where lockedGcmAvailable() is false, OpenSSL opens: its context holds the
// key schedule on the ordinary heap, wiped when freed.
//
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
// gcmOpen over the bytes of `sealed`, as gcmOpenInPlaceIn.
Result<std::size_t> gcmOpenInPlace(EVP_CIPHER_CTX* ctx, std::span<const std::uint8_t> nonce,
                                   std::span<std::uint8_t> sealed);

}  // namespace quorvel::reader
