#include "reader/private_key.h"

namespace quorvel::reader {

Result<PrivateKey> PrivateKey::FromBytes(std::span<const std::uint8_t>) { return Fail("not built yet"); }

}  // namespace quorvel::reader
