#include "nym/address.h"

namespace quorvel::nym {

std::string encodeBase58(std::string_view) { return ""; }
Result<std::string> FormatRecipient(std::string_view) { return Fail("not built yet"); }
Result<std::string> DecodeSelfAddressResponse(std::string_view) { return Fail("not built yet"); }
std::uint8_t safeTag(std::string_view frame) { return frame.empty() ? 0xff : static_cast<std::uint8_t>(frame[0]); }

}  // namespace quorvel::nym
