#include "reader/connection.h"

#include "nym/address.h"
#include "nym/protocol.h"

namespace quorvel::reader {

std::string querySelfAddress(WsConnection& ws, const Hooks& hooks, std::deque<std::string>& early) {
  if (auto sent = ws.Write(nym::EncodeSelfAddressRequest()); !sent) {
    hooks.errorf(Error::Wrap("selfAddress send", std::move(sent).error()));
    return "";
  }
  for (;;) {
    auto frame = ws.Read();
    if (!frame) {
      hooks.errorf(Error::Wrap("selfAddress recv", std::move(frame).error().err));
      return "";
    }
    // nym-client hands over the messages it kept while no one was connected
    // before it answers; they belong to the receive loop.
    if (extractMessage(*frame)) {
      early.push_back(std::move(*frame));
      continue;
    }
    auto addr = nym::DecodeSelfAddressResponse(*frame);
    if (!addr) {
      hooks.errorf(Error::Wrap("selfAddress decode", std::move(addr).error()));
      return "";
    }
    return std::move(*addr);
  }
}

}  // namespace quorvel::reader
