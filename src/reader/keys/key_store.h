// SPDX-License-Identifier: GPL-3.0-or-later
// The key file: loads the reader's private key, or creates it on first start.
#pragma once

#include <cstddef>
#include <string>

#include "common/env.h"
#include "common/error.h"
#include "reader/keys/private_key.h"

namespace quorvel::reader {

// The longest key file that loads: the key is 65 bytes as written, and this
// leaves room for any white space an editor may add around the digits.
inline constexpr std::size_t kMaxKeyFileSize = 4096;

// The key in use and where it came from, for the operator to be told.
struct LoadedKey {
  PrivateKey key;
  // Made in this call and written to `path`, rather than read from it.
  bool generated = false;
  std::string path;
  // What the operator deploys in the server, as 64 lower-case hex digits.
  std::string publicKeyHex;
};

// Loads the key from `keyFile`, or, when no entry exists at that path,
// makes a new key and writes it there (directories 0700, file 0600; a new
// key never replaces an entry, and it is on disk, its directory entry
// included, before it is returned; a write that fails leaves no file). A
// key file that exists but cannot be read fails. Every file call goes
// through `env`.
//
// The key file's text, the raw key bytes and the hex text written are held
// in guarded memory only, and each buffer that held them is wiped before
// the call returns; the key itself stays in the guarded buffer of the
// returned PrivateKey.
Result<LoadedKey> loadOrGenKey(const std::string& keyFile, Env& env = Env::Default());

}  // namespace quorvel::reader
