#include "reader/connection.h"

namespace quorvel::reader {

Result<std::unique_ptr<WsConnection>> dialWS(const std::string&, const Hooks&) { return Fail("not built yet"); }
std::string querySelfAddress(WsConnection&, const Hooks&, std::deque<std::string>&) { return ""; }
std::optional<std::string> extractMessage(std::string_view) { return std::nullopt; }
void receiveLoop(ReceiveContext) {}

}  // namespace quorvel::reader
