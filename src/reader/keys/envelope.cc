// SPDX-License-Identifier: GPL-3.0-or-later
#include "reader/keys/envelope.h"

#include <array>
#include <cstdint>
#include <span>

#include <fmt/format.h>

#include "common/guarded.h"
#include "reader/keys/crypto_primitives.h"

namespace quorvel::reader {
namespace {

constexpr std::size_t kEphPubOffset = kEnvelopeHeaderSize;
constexpr std::size_t kNonceOffset = kEphPubOffset + kX25519KeySize;
constexpr std::size_t kCiphertextOffset = kNonceOffset + kGcmNonceSize;
static_assert(kCiphertextOffset + 1 == kEnvelopeMinSize);

constexpr std::array<std::uint8_t, 32> kHkdfSalt{};

std::span<const std::uint8_t> asBytes(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

}  // namespace

Result<std::string_view> openEnvelopeInPlace(std::span<char> raw, const PrivateKey& priv) {
  if (raw.size() < kEnvelopeMinSize) {
    return Fail(fmt::format("packet too short ({} bytes)", raw.size()));
  }
  std::span<std::uint8_t> bytes(reinterpret_cast<std::uint8_t*>(raw.data()), raw.size());
  std::span<const std::uint8_t, kX25519KeySize> ephPub =
      std::span<const std::uint8_t>(bytes).subspan<kEphPubOffset, kX25519KeySize>();
  std::span<const std::uint8_t> iv = bytes.subspan(kNonceOffset, kGcmNonceSize);
  std::span<std::uint8_t> sealed = bytes.subspan(kCiphertextOffset);
  const auto textOf = [&](std::size_t n) {
    return std::string_view(raw.data() + kCiphertextOffset, n);
  };

  // The shared value, the AES key, the HKDF state and the AES key schedule
  // exist only in this thread's guarded scratch area, wiped when the lease
  // ends on every way out.
  QV_ASSIGN_OR_RETURN_WRAP(guarded::Scratch scratch, guarded::Scratch::Lease(), "ecdh");
  std::span<std::uint8_t> area = scratch.bytes();
  std::span<std::uint8_t, kX25519KeySize> sharedSecret = area.first<kX25519KeySize>();
  std::span<std::uint8_t, kAes256KeySize> aesKey = area.subspan<kX25519KeySize, kAes256KeySize>();
  constexpr std::size_t kHkdfAt = 64, kGcmAt = 512;  // 16-byte aligned, as the scratch area is
  static_assert(kX25519KeySize + kAes256KeySize <= kHkdfAt && kHkdfAt + kHkdfWorkSize <= kGcmAt &&
                kGcmAt + kGcmWorkSize <= guarded::Scratch::kSize);

  QV_RETURN_IF_ERROR_WRAP(priv.Agree(ephPub, sharedSecret), "ecdh");
  QV_RETURN_IF_ERROR_WRAP(hkdfSha256In(area.subspan(kHkdfAt, kHkdfWorkSize), sharedSecret,
                                       kHkdfSalt, asBytes(kEnvelopeInfo), aesKey),
                          "hkdf");
  QV_RETURN_IF_ERROR_WRAP(checkAes256Key(aesKey), "aes");
  if (lockedGcmAvailable()) {
    QV_ASSIGN_OR_RETURN_WRAP(
        std::size_t n, gcmOpenInPlaceIn(area.subspan(kGcmAt, kGcmWorkSize), aesKey, iv, sealed),
        "gcm open");
    return textOf(n);
  }
  // Without AES-NI libsodium has no AES-GCM: OpenSSL's context holds its
  // own key schedule on the heap, and the scratch area is wiped before the
  // open, however long the text.
  QV_ASSIGN_OR_RETURN_WRAP(EvpCipherCtxPtr gcm, newGcmOpener(aesKey), "gcm");
  scratch.Release();

  QV_ASSIGN_OR_RETURN_WRAP(std::size_t n, gcmOpenInPlace(gcm.get(), iv, sealed), "gcm open");
  return textOf(n);
}

Result<std::string> decryptMessage(std::string_view raw, const PrivateKey& priv) {
  std::string buf(raw);
  QV_ASSIGN_OR_RETURN(std::string_view text, openEnvelopeInPlace(buf, priv));
  const std::size_t n = text.size();
  buf.erase(0, kCiphertextOffset);
  buf.resize(n);
  return buf;
}

}  // namespace quorvel::reader
