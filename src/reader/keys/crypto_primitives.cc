// SPDX-License-Identifier: GPL-3.0-or-later
#include "reader/keys/crypto_primitives.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <sodium.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include <fmt/format.h>

#include "common/guarded.h"

namespace quorvel::reader {
namespace {

// Deleter that lets a unique_ptr own an EVP_PKEY_CTX and free it with OpenSSL's own call.
struct EvpPkeyCtxFree {
  void operator()(EVP_PKEY_CTX* c) const { EVP_PKEY_CTX_free(c); }
};

// Fetched once: an implicit fetch on every call costs a provider lookup,
// which shows on small envelopes. It stays alive until the process ends.
EVP_CIPHER* aes256GcmAlgorithm() {
  // A function-local static is initialised once, even with concurrent callers; a failed fetch
  // stays null for good, and newGcmOpener reports that null on every call.
  static EVP_CIPHER* const cipher = EVP_CIPHER_fetch(nullptr, "AES-256-GCM", nullptr);
  return cipher;
}

// The same error serves input too short to hold a tag and a failed tag check, so a caller cannot
// tell the two apart.
Error authenticationFailed() { return Error("cipher: message authentication failed"); }

// libsodium declares its pointers never null, even for zero bytes.
const std::uint8_t* bytesOf(std::span<const std::uint8_t> s) {
  // The pointer leads to a single static byte, so it is only ever passed together with a length of
  // zero.
  static const std::uint8_t kNone = 0;
  return s.empty() ? &kNone : s.data();
}

// Runs an in-place open on a copy of `sealed` and returns the text.
template <class OpenInPlace>
Result<std::string> openCopy(std::span<const std::uint8_t> sealed, OpenInPlace open) {
  // The open works on this copy, so `sealed` itself is never written; after success the text is
  // cut to the returned length, dropping the tag bytes at the end.
  std::string text(reinterpret_cast<const char*>(sealed.data()), sealed.size());
  QV_ASSIGN_OR_RETURN(std::size_t n,
                      open({reinterpret_cast<std::uint8_t*>(text.data()), text.size()}));
  text.resize(n);
  return text;
}

}  // namespace

void EvpCipherCtxFree::operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }

Error opensslError(std::string_view what) {
  // Peeks at the oldest queued error without removing it; with an empty queue the reason stays
  // "unknown failure".
  unsigned long e = ERR_peek_error();
  std::string reason = "unknown failure";
  if (e != 0) {
    if (const char* r = ERR_reason_error_string(e); r != nullptr) {
      reason = r;
    } else {
      // No reason text is registered for this code, so its number is shown in hex instead.
      reason = fmt::format("error code {:#x}", e);
    }
  }
  // The whole queue is emptied so that a later failure does not pick up this one's leftover
  // entries.
  ERR_clear_error();
  return Error(fmt::format("{}: {}", what, reason));
}

Status checkX25519PublicKey(std::span<const std::uint8_t> raw) {
  // Only the length is checked here; low-order points pass this check and are refused by x25519
  // when the shared value is computed.
  if (raw.size() != kX25519KeySize) {
    return Fail(
        fmt::format("x25519: public key must be {} bytes, got {}", kX25519KeySize, raw.size()));
  }
  return {};
}

Status x25519(std::span<const std::uint8_t, kX25519KeySize> priv,
              std::span<const std::uint8_t, kX25519KeySize> peer,
              std::span<std::uint8_t, kX25519KeySize> shared) {
  // libsodium must be initialised before crypto_scalarmult is used.
  QV_RETURN_IF_ERROR_WRAP(guarded::InitSodium(), "x25519");
  // libsodium fails exactly when the result would be all zeros (low-order
  // and equivalent points), the case OpenSSL's derivation refuses too.
  if (crypto_scalarmult(shared.data(), priv.data(), peer.data()) != 0) {
    // The output is zeroed so a caller never keeps a value from a refused exchange.
    sodium_memzero(shared.data(), shared.size());
    return Fail("x25519: low-order public key gives an all-zero shared value");
  }
  return {};
}

void x25519Base(std::span<const std::uint8_t, kX25519KeySize> priv,
                std::span<std::uint8_t, kX25519KeySize> pub) {
  // Fails only for an all-zero result, which no clamped scalar gives with
  // the base point.
  if (crypto_scalarmult_base(pub.data(), priv.data()) != 0) sodium_memzero(pub.data(), pub.size());
}

Status hkdfSha256In(std::span<std::uint8_t> work, std::span<const std::uint8_t> ikm,
                    std::span<const std::uint8_t> salt, std::span<const std::uint8_t> info,
                    std::span<std::uint8_t> out) {
  constexpr std::size_t kHash = crypto_auth_hmacsha256_BYTES;
  // Rounds the HMAC state up to a multiple of 16 bytes, so a 200-byte state takes 208; the PRK and
  // the current block follow it in the work area.
  constexpr std::size_t kStateSize = (sizeof(crypto_auth_hmacsha256_state) + 15) / 16 * 16;
  static_assert(kStateSize + 2 * kHash <= kHkdfWorkSize);
  // Checked before anything is written into the work area.
  if (work.size() < kHkdfWorkSize) return Fail("hkdf: work area too small");
  // The block counter is one byte counting from 1, so at most 255 blocks of 32 bytes (8160 bytes)
  // can be made; `out` is zeroed so it keeps no earlier contents.
  if (out.size() > 255 * kHash) {
    sodium_memzero(out.data(), out.size());
    return Fail(fmt::format("hkdf: cannot derive {} bytes: output too long", out.size()));
  }
  QV_RETURN_IF_ERROR_WRAP(guarded::InitSodium(), "hkdf");
  auto* state = reinterpret_cast<crypto_auth_hmacsha256_state*>(work.data());
  std::uint8_t* prk = work.data() + kStateSize;
  std::uint8_t* block = prk + kHash;

  // Extract: PRK = HMAC(salt, IKM). An empty salt is a zero-length HMAC key,
  // which HMAC pads to the same block as the hash length of zeros.
  crypto_auth_hmacsha256_init(state, bytesOf(salt), salt.size());
  crypto_auth_hmacsha256_update(state, bytesOf(ikm), ikm.size());
  crypto_auth_hmacsha256_final(state, prk);
  // Expand: T(i) = HMAC(PRK, T(i-1) | info | i).
  std::size_t done = 0;
  // Each pass fills up to one block: for a 40-byte `out`, i=1 copies 32 bytes and i=2 copies the
  // remaining 8. The length cap keeps i from wrapping.
  for (std::uint8_t i = 1; done < out.size(); ++i) {
    crypto_auth_hmacsha256_init(state, prk, kHash);
    // The block before the first one is empty, so only later passes feed the previous block back
    // in.
    if (i > 1) crypto_auth_hmacsha256_update(state, block, kHash);
    crypto_auth_hmacsha256_update(state, bytesOf(info), info.size());
    crypto_auth_hmacsha256_update(state, &i, 1);
    crypto_auth_hmacsha256_final(state, block);
    const std::size_t n = std::min(kHash, out.size() - done);
    std::memcpy(out.data() + done, block, n);
    done += n;
  }
  // Clears the HMAC state, the PRK and the last block once `out` holds the result.
  sodium_memzero(work.data(), kHkdfWorkSize);
  return {};
}

Status hkdfSha256(std::span<const std::uint8_t> ikm, std::span<const std::uint8_t> salt,
                  std::span<const std::uint8_t> info, std::span<std::uint8_t> out) {
  static_assert(kHkdfWorkSize <= guarded::Scratch::kSize);
  // The derivation runs in a leased guarded scratch area; if no area can be leased, `out` is
  // zeroed and the call fails.
  auto scratch = guarded::Scratch::Lease();
  if (!scratch) {
    sodium_memzero(out.data(), out.size());
    return FailWrap("hkdf", std::move(scratch).error());
  }
  return hkdfSha256In(scratch->bytes(), ikm, salt, info, out);
}

bool lockedGcmAvailable() {
  // Worked out once: false if libsodium cannot start or if its hardware AES-GCM is not available
  // on this CPU.
  static const bool available =
      guarded::InitSodium().has_value() && crypto_aead_aes256gcm_is_available() != 0;
  return available;
}

Result<std::size_t> gcmOpenInPlaceIn(std::span<std::uint8_t> work,
                                     std::span<const std::uint8_t> key,
                                     std::span<const std::uint8_t> nonce,
                                     std::span<std::uint8_t> sealed) {
  static_assert(sizeof(crypto_aead_aes256gcm_state) <= kGcmWorkSize);
  if (!lockedGcmAvailable()) return Fail("gcm: AES-GCM in locked memory needs AES-NI");
  if (work.size() < kGcmWorkSize) return Fail("gcm: work area too small");
  QV_RETURN_IF_ERROR(checkAes256Key(key));
  if (nonce.size() != kGcmNonceSize) {
    return Fail(fmt::format("gcm: nonce must be {} bytes, got {}", kGcmNonceSize, nonce.size()));
  }
  // A sealed input shorter than one tag cannot verify, so it fails as an authentication failure,
  // the same as a bad tag.
  if (sealed.size() < kGcmTagSize) return Fail(authenticationFailed());
  // The last kGcmTagSize bytes are the tag; everything before them is the ciphertext, which is
  // decrypted where it lies.
  std::span<std::uint8_t> body = sealed.first(sealed.size() - kGcmTagSize);
  std::span<const std::uint8_t> tag = sealed.last(kGcmTagSize);
  auto* state = reinterpret_cast<crypto_aead_aes256gcm_state*>(work.data());
  // The expanded key schedule is kept in the caller's work area, not in ordinary memory of this
  // function.
  crypto_aead_aes256gcm_beforenm(state, key.data());
  // libsodium decrypts with the text and the ciphertext at the same place;
  // its pointers are never null, even for zero bytes.
  std::uint8_t none = 0;
  std::uint8_t* text = body.empty() ? &none : body.data();
  // No associated data is authenticated: its pointer is null and its length is zero.
  const bool opened =
      crypto_aead_aes256gcm_decrypt_detached_afternm(text, nullptr, text, body.size(), tag.data(),
                                                     nullptr, 0, nonce.data(), state) == 0;
  // The key state is wiped on both outcomes.
  sodium_memzero(work.data(), kGcmWorkSize);
  if (!opened) {
    // Whatever the failed call left in the body is wiped, so no unverified text remains.
    sodium_memzero(body.data(), body.size());
    return Fail(authenticationFailed());
  }
  // The text now fills the front of `sealed`, and its length is the ciphertext length minus the
  // tag.
  return body.size();
}

Result<std::string> gcmOpenIn(std::span<std::uint8_t> work, std::span<const std::uint8_t> key,
                              std::span<const std::uint8_t> nonce,
                              std::span<const std::uint8_t> sealed) {
  return openCopy(sealed, [&](std::span<std::uint8_t> copy) {
    return gcmOpenInPlaceIn(work, key, nonce, copy);
  });
}

Status checkAes256Key(std::span<const std::uint8_t> key) {
  if (key.size() != kAes256KeySize) {
    return Fail(fmt::format("crypto/aes: invalid key size {}", key.size()));
  }
  return {};
}

// Builds a context with the key and the nonce length set once; gcmOpenInPlace then sets only the
// nonce for each message, so one context can open many messages in turn.
Result<EvpCipherCtxPtr> newGcmOpener(std::span<const std::uint8_t> key) {
  QV_RETURN_IF_ERROR(checkAes256Key(key));
  EVP_CIPHER* cipher = aes256GcmAlgorithm();
  if (cipher == nullptr) return Fail(opensslError("aes-256-gcm fetch"));
  EvpCipherCtxPtr ctx(EVP_CIPHER_CTX_new());
  if (!ctx) return Fail(opensslError("aes-256-gcm"));
  std::size_t nonceSize = kGcmNonceSize;
  OSSL_PARAM params[] = {
      OSSL_PARAM_construct_size_t(OSSL_CIPHER_PARAM_AEAD_IVLEN, &nonceSize),
      OSSL_PARAM_construct_end(),
  };
  // The key is set now and the nonce is left null; each message supplies its own nonce later.
  if (EVP_DecryptInit_ex2(ctx.get(), cipher, key.data(), nullptr, params) <= 0) {
    return Fail(opensslError("aes-256-gcm"));
  }
  return ctx;
}

Result<std::size_t> gcmOpenInPlace(EVP_CIPHER_CTX* ctx, std::span<const std::uint8_t> nonce,
                                   std::span<std::uint8_t> sealed) {
  if (nonce.size() != kGcmNonceSize) {
    return Fail(fmt::format("gcm: nonce must be {} bytes, got {}", kGcmNonceSize, nonce.size()));
  }
  if (sealed.size() < kGcmTagSize) return Fail(authenticationFailed());
  std::span<std::uint8_t> body = sealed.first(sealed.size() - kGcmTagSize);
  std::span<const std::uint8_t> tag = sealed.last(kGcmTagSize);
  // Re-initialises with the new nonce and no cipher or key, so the key set by newGcmOpener is
  // kept; the tag is set first so that the final step can check it.
  if (EVP_DecryptInit_ex2(ctx, nullptr, nullptr, nonce.data(), nullptr) <= 0 ||
      EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_AEAD_SET_TAG, static_cast<int>(tag.size()),
                          const_cast<std::uint8_t*>(tag.data())) <= 0) {
    return Fail(opensslError("gcm"));
  }

  // EVP takes int lengths; GCM is a stream mode, so any split gives the same
  // bytes. Output may be the input itself.
  constexpr std::size_t kChunk = std::size_t{1} << 30;
  static_assert(kChunk <= INT_MAX);
  const auto open = [&]() -> bool {
    std::uint8_t* data = body.data();
    for (std::size_t done = 0; done < body.size();) {
      int want = static_cast<int>(std::min(body.size() - done, kChunk));
      int got = 0;
      // A short count is treated like a failed update.
      if (EVP_DecryptUpdate(ctx, data + done, &got, data + done, want) <= 0 || got != want) {
        return false;
      }
      done += static_cast<std::size_t>(got);
    }
    int tail = 0;
    // Final writes no bytes in GCM and fails when the tag does not match.
    return EVP_DecryptFinal_ex(ctx, data + body.size(), &tail) > 0 && tail == 0;
  };
  if (!open()) {
    // The text written before the tag check did not verify: none of it stays.
    OPENSSL_cleanse(body.data(), body.size());
    // The queued OpenSSL errors are dropped, so a later opensslError does not report this
    // failure's leftover entries.
    ERR_clear_error();
    return Fail(authenticationFailed());
  }
  return body.size();
}

Result<std::string> gcmOpen(EVP_CIPHER_CTX* ctx, std::span<const std::uint8_t> nonce,
                            std::span<const std::uint8_t> sealed) {
  // Opens a copy, so the caller's sealed bytes stay unchanged even though the context decrypts in
  // place.
  return openCopy(sealed,
                  [&](std::span<std::uint8_t> copy) { return gcmOpenInPlace(ctx, nonce, copy); });
}

}  // namespace quorvel::reader
