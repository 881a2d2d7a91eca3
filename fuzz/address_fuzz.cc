// SPDX-License-Identifier: GPL-3.0-or-later
// Base58 and the recipient address: every encoding decodes back to its
// bytes, and the address functions accept exactly the lengths they name.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "fuzz_check.h"
#include "nym/address.h"

namespace {

// The library's decoder, which multiplies where the encoder divides: each
// checks the other.
std::string decodeBase58(std::string_view text) {
  auto bytes = quorvel::nym::decodeBase58(text);
  FUZZ_CHECK(bytes.has_value());
  return *std::move(bytes);
}

void checkBase58(std::string_view data) {
  const std::string text = quorvel::nym::encodeBase58(data);
  FUZZ_CHECK(decodeBase58(text) == data);
  // A leading "1" stands for a leading zero byte and nothing else.
  const std::size_t zeros = data.find_first_not_of('\0');
  const std::size_t ones = text.find_first_not_of('1');
  FUZZ_CHECK((zeros == std::string_view::npos ? data.size() : zeros) ==
             (ones == std::string::npos ? text.size() : ones));
}

void checkAddress(std::string_view recipient, const std::string& address) {
  FUZZ_CHECK(address.size() <= 134);
  FUZZ_CHECK(std::count(address.begin(), address.end(), '.') == 1);
  FUZZ_CHECK(std::count(address.begin(), address.end(), '@') == 1);
  const std::size_t dot = address.find('.');
  const std::size_t at = address.find('@');
  FUZZ_CHECK(dot < at);
  const std::string_view a(address);
  FUZZ_CHECK(decodeBase58(a.substr(0, dot)) == recipient.substr(0, 32));
  FUZZ_CHECK(decodeBase58(a.substr(dot + 1, at - dot - 1)) == recipient.substr(32, 32));
  FUZZ_CHECK(decodeBase58(a.substr(at + 1)) == recipient.substr(64, 32));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorvel;
  const std::string_view in = fuzz::asText(data, size);

  // The encoder is quadratic; the reader only ever encodes 32-byte keys.
  checkBase58(in.substr(0, 256));

  const auto formatted = nym::FormatRecipient(in);
  FUZZ_CHECK(formatted.has_value() == (in.size() == nym::RecipientLen));
  if (formatted) {
    checkAddress(in, *formatted);
  } else {
    FUZZ_CHECK(formatted.error().message() ==
               fmt::format("expected 96 recipient bytes, got {}", in.size()));
  }

  const auto decoded = nym::DecodeSelfAddressResponse(in);
  const bool isResponse = in.size() == 97 && in[0] == '\x02';
  FUZZ_CHECK(decoded.has_value() == isResponse);
  if (decoded) {
    checkAddress(in.substr(1), *decoded);
  } else {
    const unsigned tag = in.empty() ? 0xff : static_cast<std::uint8_t>(in[0]);
    FUZZ_CHECK(decoded.error().message() ==
               fmt::format("not a self-address response ({} bytes, tag 0x{:02x})", in.size(), tag));
  }

  // Most inputs miss the one accepted length: stretch them to it as well.
  if (!in.empty()) {
    std::string recipient;
    while (recipient.size() < nym::RecipientLen) recipient.append(in);
    recipient.resize(nym::RecipientLen);
    const auto address = nym::FormatRecipient(recipient);
    FUZZ_CHECK(address.has_value());
    checkAddress(recipient, *address);
  }
  return 0;
}
