#include "nym/protocol.h"

namespace quorvel::nym {

std::string EncodeSelfAddressRequest() { return std::string(1, static_cast<char>(ReqSelfAddress)); }
std::optional<std::string> DecodeReceived(std::string_view) { return std::nullopt; }

}  // namespace quorvel::nym
