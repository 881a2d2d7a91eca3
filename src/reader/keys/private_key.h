// SPDX-License-Identifier: GPL-3.0-or-later
// The reader's long-lived X25519 private key.
//
// The 32 private bytes live only in a guarded buffer (locked against
// swapping, between guard pages, read-only, out of core dumps) for as long
// as the key exists, and the key agreement reads them there: X25519 runs
// on libsodium, which takes the scalar from wherever it lies. (OpenSSL's
// key objects would keep it in OpenSSL's secure heap at best, which falls
// back to the ordinary heap without a word when it is not set up or full,
// and which guarded::Purge() cannot reach.) Purge() therefore wipes the key
// along with every other guarded buffer, and the key is unusable after it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "common/error.h"
#include "common/guarded.h"

namespace quorvel::reader {

using PublicKeyBytes = std::array<std::uint8_t, 32>;

// Holds the private bytes in its own guarded buffer and the public key.
// Copies share the buffer; it is only read after construction, so a key may
// be used from several threads at once, but not while a guarded::Purge()
// may run (see common/guarded.h).
class PrivateKey {
 public:
  // An empty key: every agreement fails.
  PrivateKey() = default;

  // Copies `raw` into guarded memory. Fails unless `raw` holds exactly 32
  // bytes; every 32-byte value is taken (the scalar is clamped when used).
  // `raw` is only read.
  static Result<PrivateKey> FromBytes(std::span<const std::uint8_t> raw);

  // Takes `raw` over as the key's memory, with the same check as FromBytes.
  // On failure `raw` is destroyed.
  static Result<PrivateKey> FromBuffer(guarded::Buffer raw);

  // X25519(private key, 9).
  const PublicKeyBytes& PublicKey() const { return pub_; }

  // shared = X25519(private key, peer). Fails when the key has been purged
  // (or is empty), and when the result is all zeros (a low-order peer key).
  // `shared` also holds the clamped scalar while the computation runs, so it
  // belongs in guarded memory. On failure `shared` holds zeros.
  Status Agree(std::span<const std::uint8_t, 32> peer, std::span<std::uint8_t, 32> shared) const;

 private:
  std::shared_ptr<const guarded::Buffer> key_;
  PublicKeyBytes pub_{};
};

}  // namespace quorvel::reader
