// SPDX-License-Identifier: GPL-3.0-or-later
#include "reader/link/connection.h"

#include <fmt/format.h>

#include "nym/address.h"
#include "nym/protocol.h"

namespace quorvel::reader {

std::string describeWait(std::chrono::milliseconds wait) {
  if (wait.count() % 1000 == 0) return fmt::format("{} s", wait.count() / 1000);
  return fmt::format("{} ms", wait.count());
}

std::string querySelfAddress(WsConnection& ws, const Hooks& hooks,
                             const std::function<FrameTaken(std::string frame)>& onFrame,
                             std::chrono::milliseconds timeout) {
  if (auto sent = ws.Write(nym::EncodeSelfAddressRequest()); !sent) {
    hooks.errorf(Error::Wrap("selfAddress send", std::move(sent).error()));
    return "";
  }
  for (;;) {
    auto frame = ws.ReadWithin(timeout);
    if (!frame) {
      hooks.errorf(Error::Wrap("selfAddress recv", std::move(frame).error().err));
      return "";
    }
    auto addr = nym::DecodeSelfAddressResponse(*frame);
    if (addr) return std::move(*addr);
    // nym-client hands over the messages it kept while no one was connected
    // before it answers; each is dealt with before the next is read.
    switch (onFrame(std::move(*frame))) {
      case FrameTaken::kMessage:
        continue;
      case FrameTaken::kEnd:
        return "";
      case FrameTaken::kNotMessage:
        break;
    }
    hooks.errorf(Error::Wrap("selfAddress decode", std::move(addr).error()));
    return "";
  }
}

}  // namespace quorvel::reader
