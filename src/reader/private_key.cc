/*
 * Builds a PrivateKey by handing 32 raw bytes to OpenSSL as an X25519 key and reading the public
 * key back out of that same object.
 */
#include "reader/private_key.h"

#include <openssl/evp.h>

#include <fmt/format.h>

#include "reader/crypto_primitives.h"

namespace quorvel::reader {

Result<PrivateKey> PrivateKey::FromBytes(std::span<const std::uint8_t> raw) {
  if (raw.size() != kX25519KeySize) {
    return Fail(
        fmt::format("x25519: private key must be {} bytes, got {}", kX25519KeySize, raw.size()));
  }
  PrivateKey k;
  k.key_.reset(EVP_PKEY_new_raw_private_key(EVP_PKEY_X25519, nullptr, raw.data(), raw.size()),
               EvpPkeyFree());
  if (!k.key_) return Fail(opensslError("x25519 private key"));
  std::size_t len = k.pub_.size();
  // len goes in as the array's size and comes back as the number of bytes written; anything other
  // than 32 fails.
  if (EVP_PKEY_get_raw_public_key(k.key_.get(), k.pub_.data(), &len) <= 0 || len != k.pub_.size()) {
    return Fail(opensslError("x25519 public key"));
  }
  return k;
}

}  // namespace quorvel::reader
