// SPDX-License-Identifier: GPL-3.0-or-later
#include "reader/keys/private_key.h"

#include <algorithm>
#include <cstring>

#include <fmt/format.h>

#include "reader/keys/crypto_primitives.h"

namespace quorvel::reader {
namespace {

Error wrongSize(std::size_t size) {
  return Error(fmt::format("x25519: private key must be {} bytes, got {}", kX25519KeySize, size));
}

}  // namespace

Result<PrivateKey> PrivateKey::FromBytes(std::span<const std::uint8_t> raw) {
  if (raw.size() != kX25519KeySize) return Fail(wrongSize(raw.size()));
  QV_ASSIGN_OR_RETURN(guarded::Buffer buf,
                      guarded::Buffer::Make(raw.size(), [raw](std::span<std::uint8_t> dst) {
                        std::memcpy(dst.data(), raw.data(), raw.size());
                        return Status{};
                      }));
  return FromBuffer(std::move(buf));
}

Result<PrivateKey> PrivateKey::FromBuffer(guarded::Buffer raw) {
  if (raw.size() != kX25519KeySize) return Fail(wrongSize(raw.size()));
  // The base point multiplication keeps the clamped scalar in its output
  // for a while: only the finished public key leaves guarded memory.
  QV_ASSIGN_OR_RETURN(guarded::Scratch scratch, guarded::Scratch::Lease());
  std::span<std::uint8_t, kX25519KeySize> pub = scratch.bytes().first<kX25519KeySize>();
  x25519Base(raw.bytes().first<kX25519KeySize>(), pub);
  PrivateKey k;
  std::copy(pub.begin(), pub.end(), k.pub_.begin());
  k.key_ = std::make_shared<const guarded::Buffer>(std::move(raw));
  return k;
}

Status PrivateKey::Agree(std::span<const std::uint8_t, 32> peer,
                         std::span<std::uint8_t, 32> shared) const {
  // A purged buffer reads as empty, so freed memory is never read.
  std::span<const std::uint8_t> priv = key_ ? key_->bytes() : std::span<const std::uint8_t>();
  if (priv.size() != kX25519KeySize) {
    std::fill(shared.begin(), shared.end(), 0);
    return Fail("x25519: the private key has been wiped");
  }
  return x25519(priv.first<kX25519KeySize>(), peer, shared);
}

}  // namespace quorvel::reader
