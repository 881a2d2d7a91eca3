// SPDX-License-Identifier: GPL-3.0-or-later
// The sending side of a submission envelope, as the companion server builds
// it: for the sender tool, tests and benchmarks. The reader never encrypts.
//
// Thread safety: the functions share no state.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/error.h"
#include "reader/keys/envelope.h"

namespace quorvel::reader {

struct SealOptions {
  // Fixed values make an envelope reproducible; each absent one is drawn
  // from the system's random source (the header is zeros).
  std::optional<std::array<std::uint8_t, 32>> ephemeralKey;  // ephemeral X25519 private key
  std::optional<std::array<std::uint8_t, 12>> nonce;
  std::optional<std::array<std::uint8_t, 33>> header;
  // Key derivation parameters. Anything but the defaults builds an envelope
  // the reader refuses; tests use that.
  std::string_view info = kEnvelopeInfo;
  std::array<std::uint8_t, 32> salt{};
};

// Encrypts `text` to the reader's 32-byte X25519 public key `readerPub`:
// header, ephemeral public key, nonce, AES-256-GCM ciphertext and tag.
Result<std::string> Seal(std::span<const std::uint8_t> readerPub, std::string_view text,
                         const SealOptions& opts = {});
}  // namespace quorvel::reader
