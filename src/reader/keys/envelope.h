// SPDX-License-Identifier: GPL-3.0-or-later
// Opening submission envelopes: X25519, HKDF-SHA256, AES-256-GCM.
//
// Envelope layout: 33 header bytes (ignored), 32-byte ephemeral X25519
// public key, 12-byte nonce, ciphertext with its 16-byte tag appended.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "common/error.h"
#include "reader/keys/private_key.h"

namespace quorvel::reader {

inline constexpr std::size_t kEnvelopeHeaderSize = 33;
inline constexpr std::size_t kEnvelopeMinSize = 78;
inline constexpr std::string_view kEnvelopeInfo = "quorvel-v1";

// Opens `raw` with `priv` and returns the submission text. The shared value
// and the AES key live only in the calling thread's guarded scratch area
// (see guarded::Scratch), wiped before the text is decrypted and on every
// failure. Calls on several threads at once are safe.
Result<std::string> decryptMessage(std::string_view raw, const PrivateKey& priv);

// decryptMessage over the bytes of `raw`: the text is decrypted where its
// ciphertext lies, and the result is a view of it inside `raw`, so that a
// large envelope is never held twice. The header, key and nonce before it
// stay as they were. On failure no text stays in `raw`: what may have been
// decrypted is wiped.
Result<std::string_view> openEnvelopeInPlace(std::span<char> raw, const PrivateKey& priv);

}  // namespace quorvel::reader
