// SPDX-License-Identifier: GPL-3.0-or-later
// Recognises a submission that nym-client hands over a second time.
//
// A client killed after it wrote a message to the socket, but before it let
// go of it, sends the message again once it runs again. Every envelope starts
// with a fresh ephemeral key and nonce, so an envelope whose key and nonce
// were seen before is the same submission delivered again, not a new one.
// The key is compared as X25519 reads it, without its ignored top bit.
//
// Thread safety: used by one thread at a time (the receive task, or Start
// before it).
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_set>

namespace quorvel::reader {

class DeliveryFilter {
 public:
  // The most envelopes remembered; the oldest are forgotten first.
  static constexpr std::size_t kRemembered = 4096;

  // Whether an envelope with the same key and nonce was remembered.
  bool seen(std::string_view envelope) const;
  // Remembers `envelope`, once it has been stored.
  void remember(std::string_view envelope);

 private:
  static std::string idOf(std::string_view envelope);

  std::deque<std::string> order_;
  std::unordered_set<std::string> ids_;
};

}  // namespace quorvel::reader
