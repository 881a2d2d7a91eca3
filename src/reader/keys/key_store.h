// SPDX-License-Identifier: GPL-3.0-or-later
// The key file: loads the reader's private key, or creates it on first start.
#pragma once

#include <cstddef>
#include <string>

#include "common/error.h"
#include "reader/hooks.h"
#include "reader/keys/private_key.h"

namespace quorvel::reader {

// The longest key file that loads: the key is 65 bytes as written, and this
// leaves room for any white space an editor may add around the digits.
inline constexpr std::size_t kMaxKeyFileSize = 4096;

// Loads the key from `keyFile`, or, when no entry exists at that path,
// makes a new key and writes it there (directories 0700, file 0600; a new
// key never replaces an entry). A key file that exists but cannot be read
// fails. Logs the public key the operator deploys in the server.
//
// The key file's text, the raw key bytes and the hex text written are held
// in guarded memory only, and each buffer that held them is wiped before
// the call returns; the key itself stays in the guarded buffer of the
// returned PrivateKey.
Result<PrivateKey> loadOrGenKey(const std::string& keyFile, const Hooks& hooks);

}  // namespace quorvel::reader
