// SPDX-License-Identifier: GPL-3.0-or-later
// Opening envelopes with a fixed reader key. The first input byte picks the
// mode: even bytes open the rest as an envelope; odd bytes seal the rest
// (ephemeral key, nonce, header, then the text) and check that it opens to
// the same text, with any header, and never once a ciphertext bit flips.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "fuzz_check.h"
#include "reader/keys/envelope.h"
#include "reader/keys/private_key.h"
#include "reader/keys/seal.h"

namespace {

using quorvel::reader::PrivateKey;

const PrivateKey& readerKey() {
  static const PrivateKey key = [] {
    std::array<std::uint8_t, 32> raw{};
    for (std::size_t i = 0; i < raw.size(); ++i) raw[i] = static_cast<std::uint8_t>(i + 1);
    auto k = PrivateKey::FromBytes(raw);
    FUZZ_CHECK(k.has_value());
    return *k;
  }();
  return key;
}

template <std::size_t N>
std::array<std::uint8_t, N> take(std::string_view& in) {
  std::array<std::uint8_t, N> out{};
  const std::size_t n = std::min(N, in.size());
  std::copy_n(in.begin(), n, out.begin());
  in.remove_prefix(n);
  return out;
}

void openRaw(std::string_view raw) {
  const auto opened = quorvel::reader::decryptMessage(raw, readerKey());
  if (raw.size() < quorvel::reader::kEnvelopeMinSize) {
    FUZZ_CHECK(!opened);
    FUZZ_CHECK(opened.error().message() == fmt::format("packet too short ({} bytes)", raw.size()));
    return;
  }
  // Only the 16 tag bytes and the text follow the 77 bytes of key and nonce.
  if (opened) FUZZ_CHECK(raw.size() >= 93 && opened->size() == raw.size() - 93);
}

void sealAndOpen(std::string_view in) {
  using namespace quorvel::reader;
  SealOptions opts;
  opts.ephemeralKey = take<32>(in);
  opts.nonce = take<12>(in);
  opts.header = take<33>(in);
  const std::string_view text = in;

  auto sealed = Seal(readerKey().PublicKey(), text, opts);
  FUZZ_CHECK(sealed.has_value());
  FUZZ_CHECK(sealed->size() == text.size() + 93);
  auto opened = decryptMessage(*sealed, readerKey());
  FUZZ_CHECK(opened && *opened == text);

  // The header is not authenticated: any header opens alike.
  std::string reheaded = *sealed;
  for (std::size_t i = 0; i < kEnvelopeHeaderSize; ++i)
    reheaded[i] = static_cast<char>(~reheaded[i]);
  opened = decryptMessage(reheaded, readerKey());
  FUZZ_CHECK(opened && *opened == text);

  // Everything after the header is: one flipped bit must refuse it.
  std::string tampered = *sealed;
  const std::size_t at =
      kEnvelopeHeaderSize + text.size() % (tampered.size() - kEnvelopeHeaderSize);
  tampered[at] = static_cast<char>(tampered[at] ^ 0x01);
  FUZZ_CHECK(!decryptMessage(tampered, readerKey()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view in = quorvel::fuzz::asText(data, size);
  if (in.empty()) return 0;
  if (in[0] & 1) {
    sealAndOpen(in.substr(1));
  } else {
    openRaw(in.substr(1));
  }
  return 0;
}
