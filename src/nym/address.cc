// SPDX-License-Identifier: GPL-3.0-or-later
#include "nym/address.h"

#include <algorithm>
#include <vector>

#include <fmt/format.h>

#include "common/quote.h"

#include "nym/protocol.h"

namespace quorvel::nym {

std::string encodeBase58(std::string_view data) {
  std::size_t leadingZeros = 0;
  while (leadingZeros < data.size() && data[leadingZeros] == '\0') ++leadingZeros;

  // The number as big-endian base-256 digits; each pass divides it by 58 in
  // place and yields the next least significant Base58 digit.
  std::vector<std::uint8_t> n(data.begin() + static_cast<std::ptrdiff_t>(leadingZeros), data.end());
  std::string out;
  out.reserve(data.size() * 138 / 100 + 1);
  std::size_t head = 0;  // first non-zero digit of n
  while (head < n.size()) {
    unsigned rem = 0;
    for (std::size_t i = head; i < n.size(); ++i) {
      unsigned cur = rem * 256 + n[i];
      n[i] = static_cast<std::uint8_t>(cur / 58);
      rem = cur % 58;
    }
    out += base58Alphabet[rem];
    while (head < n.size() && n[head] == 0) ++head;
  }
  out.append(leadingZeros, '1');
  std::reverse(out.begin(), out.end());
  return out;
}

Result<std::string> decodeBase58(std::string_view text) {
  std::size_t ones = 0;
  while (ones < text.size() && text[ones] == '1') ++ones;
  // Little-endian base-256 bytes of the number that follows the ones.
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = ones; i < text.size(); ++i) {
    const std::size_t value = base58Alphabet.find(text[i]);
    if (value == std::string_view::npos) {
      return Fail(
          fmt::format("invalid Base58 character {} at offset {}", Quote(text.substr(i, 1)), i));
    }
    unsigned carry = static_cast<unsigned>(value);
    for (std::uint8_t& b : bytes) {
      carry += static_cast<unsigned>(b) * 58;
      b = static_cast<std::uint8_t>(carry & 0xff);
      carry >>= 8;
    }
    while (carry > 0) {
      bytes.push_back(static_cast<std::uint8_t>(carry & 0xff));
      carry >>= 8;
    }
  }
  std::string out(ones, '\0');
  for (auto it = bytes.rbegin(); it != bytes.rend(); ++it) out += static_cast<char>(*it);
  return out;
}

namespace {

// At most 44 digits: every 32-byte number is below 58 to the power 44.
constexpr std::size_t kMaxPartDigits = 44;

bool isKeyText(std::string_view part) {
  if (part.empty() || part.size() > kMaxPartDigits) return false;
  Result<std::string> key = decodeBase58(part);
  // Only the text the encoder makes: a part with more leading "1"s than
  // the key has zero bytes decodes to the same key.
  return key && key->size() == pubkeySize && encodeBase58(*key) == part;
}

}  // namespace

bool IsAddressShape(std::string_view text) {
  const std::size_t dot = text.find('.');
  const std::size_t at = text.find('@');
  if (dot == std::string_view::npos || at == std::string_view::npos || at < dot) return false;
  return isKeyText(text.substr(0, dot)) && isKeyText(text.substr(dot + 1, at - dot - 1)) &&
         isKeyText(text.substr(at + 1));
}

Result<std::string> FormatRecipient(std::string_view b) {
  if (b.size() != RecipientLen) {
    return Fail(fmt::format("expected {} recipient bytes, got {}", RecipientLen, b.size()));
  }
  return encodeBase58(b.substr(0, pubkeySize)) + "." +
         encodeBase58(b.substr(pubkeySize, pubkeySize)) + "@" +
         encodeBase58(b.substr(2 * pubkeySize, pubkeySize));
}

Result<std::string> DecodeSelfAddressResponse(std::string_view frame) {
  if (frame.size() != 1 + RecipientLen || safeTag(frame) != RespSelfAddress) {
    return Fail(fmt::format("not a self-address response ({} bytes, tag 0x{:02x})", frame.size(),
                            static_cast<unsigned>(safeTag(frame))));
  }
  return FormatRecipient(frame.substr(1));
}

std::uint8_t safeTag(std::string_view frame) {
  return frame.empty() ? 0xff : static_cast<std::uint8_t>(frame[0]);
}

}  // namespace quorvel::nym
