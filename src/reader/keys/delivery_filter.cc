// SPDX-License-Identifier: GPL-3.0-or-later
#include "reader/keys/delivery_filter.h"

#include "reader/keys/envelope.h"

namespace quorvel::reader {
namespace {

// The ephemeral public key and the nonce that follow the header.
constexpr std::size_t kIdSize = 32 + 12;

}  // namespace

std::string DeliveryFilter::idOf(std::string_view envelope) {
  std::string id(envelope.substr(kEnvelopeHeaderSize, kIdSize));
  // X25519 ignores the top bit of a public key (RFC 7748): a copy with it
  // flipped opens to the same submission, so it must not count as new.
  id[31] = static_cast<char>(static_cast<unsigned char>(id[31]) & 0x7f);
  return id;
}

bool DeliveryFilter::seen(std::string_view envelope) const {
  if (envelope.size() < kEnvelopeHeaderSize + kIdSize) return false;
  return ids_.contains(idOf(envelope));
}

void DeliveryFilter::remember(std::string_view envelope) {
  if (envelope.size() < kEnvelopeHeaderSize + kIdSize) return;
  std::string id = idOf(envelope);
  if (!ids_.insert(id).second) return;
  order_.push_back(std::move(id));
  if (order_.size() > kRemembered) {
    ids_.erase(order_.front());
    order_.pop_front();
  }
}

}  // namespace quorvel::reader
