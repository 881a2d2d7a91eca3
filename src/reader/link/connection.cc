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

Result<std::string> querySelfAddress(WsConnection& ws,
                                     const std::function<FrameTaken(std::string frame)>& onFrame,
                                     std::chrono::milliseconds timeout) {
  if (auto sent = ws.Write(nym::EncodeSelfAddressRequest()); !sent) {
    return FailWrap("selfAddress send", std::move(sent).error());
  }
  for (;;) {
    auto frame = ws.ReadWithin(timeout);
    if (!frame) return FailWrap("selfAddress recv", std::move(frame).error().err);
    auto addr = nym::DecodeSelfAddressResponse(*frame);
    if (addr) return std::move(*addr);
    // nym-client hands over the messages it kept while no one was connected
    // before it answers; each is dealt with before the next is read.
    switch (onFrame(std::move(*frame))) {
      case FrameTaken::kMessage:
        continue;
      case FrameTaken::kEnd:
        return std::string();
      case FrameTaken::kNotMessage:
        break;
    }
    return FailWrap("selfAddress decode", std::move(addr).error());
  }
}

}  // namespace quorvel::reader
