#include "reader/key_store.h"

namespace quorvel::reader {

Result<PrivateKey> loadOrGenKey(const std::string&, const Hooks&) { return Fail("not built yet"); }

}  // namespace quorvel::reader
