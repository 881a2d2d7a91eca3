#include "reader/envelope.h"

#include <openssl/crypto.h>

#include <array>
#include <cstdint>
#include <span>

#include <fmt/format.h>

#include "common/guarded.h"
#include "reader/crypto_primitives.h"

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

Result<std::string> decryptMessage(std::string_view raw, const PrivateKey& priv) {
  if (raw.size() < kEnvelopeMinSize) {
    return Fail(fmt::format("packet too short ({} bytes)", raw.size()));
  }
  std::span<const std::uint8_t> bytes = asBytes(raw);
  std::span<const std::uint8_t> ephPubBytes = bytes.subspan(kEphPubOffset, kX25519KeySize);
  std::span<const std::uint8_t> iv = bytes.subspan(kNonceOffset, kGcmNonceSize);
  std::span<const std::uint8_t> ciphertext = bytes.subspan(kCiphertextOffset);

  QV_ASSIGN_OR_RETURN_WRAP(EvpPkeyPtr ephPub, x25519PublicKey(ephPubBytes), "ephemeral pubkey");

  // Each secret moves into guarded memory the moment it exists (FromBytes
  // zeroes the ordinary copy). Declared in this order, aesBuf is destroyed
  // before sharedBuf on every way out.
  std::array<std::uint8_t, kX25519KeySize> sharedSecret{};
  QV_RETURN_IF_ERROR_WRAP(x25519(priv.get(), ephPub.get(), sharedSecret), "ecdh");
  QV_ASSIGN_OR_RETURN_WRAP(guarded::Buffer sharedBuf, guarded::Buffer::FromBytes(sharedSecret),
                           "ecdh");

  std::array<std::uint8_t, kAes256KeySize> aesKeyRaw{};
  QV_RETURN_IF_ERROR_WRAP(
      hkdfSha256(sharedBuf.bytes(), kHkdfSalt, asBytes(kEnvelopeInfo), aesKeyRaw), "hkdf");
  QV_ASSIGN_OR_RETURN_WRAP(guarded::Buffer aesBuf, guarded::Buffer::FromBytes(aesKeyRaw), "hkdf");

  QV_RETURN_IF_ERROR_WRAP(checkAes256Key(aesBuf.bytes()), "aes");
  QV_ASSIGN_OR_RETURN_WRAP(EvpCipherCtxPtr gcm, newGcmOpener(aesBuf.bytes()), "gcm");
  // The cipher context holds its own key schedule now; nothing reads the
  // guarded buffers during the open, however long the text.
  aesBuf.Destroy();
  sharedBuf.Destroy();

  QV_ASSIGN_OR_RETURN_WRAP(std::string plaintext, gcmOpen(gcm.get(), iv, ciphertext), "gcm open");
  return plaintext;
}

}  // namespace quorvel::reader
