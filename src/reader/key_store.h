// The key file: loads the reader's private key, or creates it on first start.
#pragma once

#include <string>

#include "common/error.h"
#include "reader/config.h"
#include "reader/private_key.h"

namespace quorvel::reader {

// Loads the key from `keyFile`, or, when no entry exists at that path,
// makes a new key and writes it there (directories 0700, file 0600; a new
// key never replaces an entry). A key file that exists but cannot be read
// fails. Logs the public key the operator deploys in the server. Raw key
// bytes live only in guarded buffers while the call runs.
Result<PrivateKey> loadOrGenKey(const std::string& keyFile, const Hooks& hooks);

}  // namespace quorvel::reader
