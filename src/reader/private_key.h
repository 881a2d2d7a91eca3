// The reader's long-lived X25519 private key.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "common/error.h"

typedef struct evp_pkey_st EVP_PKEY;

namespace quorvel::reader {

using PublicKeyBytes = std::array<std::uint8_t, 32>;

// Holds its own copy of the 32 private bytes (inside OpenSSL's key object,
// ordinary memory for the life of the run) and the public key. Copies share
// the same key object; it is only read after construction, so a key may be
// used from several threads at once.
class PrivateKey {
 public:
  // Fails unless `raw` holds exactly 32 bytes; every 32-byte value is taken
  // (the scalar is clamped when used). `raw` is only read.
  static Result<PrivateKey> FromBytes(std::span<const std::uint8_t> raw);

  // X25519(private key, 9).
  const PublicKeyBytes& PublicKey() const { return pub_; }
  EVP_PKEY* get() const { return key_.get(); }

 private:
  std::shared_ptr<EVP_PKEY> key_;
  PublicKeyBytes pub_{};
};

}  // namespace quorvel::reader
