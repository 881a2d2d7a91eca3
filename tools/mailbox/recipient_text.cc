// SPDX-License-Identifier: GPL-3.0-or-later
#include "mailbox/recipient_text.h"

#include <array>

#include <fmt/format.h>

namespace quorvel::mailbox {
namespace {

// The longest Base58 text of 32 bytes; a bound before decoding.
constexpr std::size_t kMaxKeyText = 44;

Result<std::string> parseKey(std::string_view name, std::string_view text) {
  // The length bound is checked before decoding, so overlong text is refused without being
  // decoded. The decoded key must be exactly kKeySize bytes.
  if (text.empty()) return Fail(fmt::format("{} key is empty", name));
  if (text.size() > kMaxKeyText) {
    return Fail(fmt::format("{} key has {} characters, at most {} expected", name, text.size(),
                            kMaxKeyText));
  }
  auto bytes = nym::decodeBase58(text);
  if (!bytes) return FailWrap(fmt::format("{} key", name), std::move(bytes).error());
  if (bytes->size() != kKeySize) {
    return Fail(fmt::format("{} key is {} bytes, {} expected", name, bytes->size(), kKeySize));
  }
  return bytes;
}

}  // namespace

Result<std::string> ParseRecipient(std::string_view text) {
  // Requires exactly one '.' and one '@', with the '.' first. For example "a.b@c" splits into "a",
  // "b" and "c".
  std::size_t dot = text.find('.');
  std::size_t at = text.find('@');
  if (dot == std::string_view::npos || at == std::string_view::npos || at < dot ||
      text.find('.', dot + 1) != std::string_view::npos ||
      text.find('@', at + 1) != std::string_view::npos) {
    return Fail("not of the form identity.encryption@gateway");
  }
  const std::array<std::pair<std::string_view, std::string_view>, 3> parts{{
      {"identity", text.substr(0, dot)},
      {"encryption", text.substr(dot + 1, at - dot - 1)},
      {"gateway", text.substr(at + 1)},
  }};
  std::string out;
  // The three keys are appended in order: identity, encryption, gateway. The result is 3 *
  // kKeySize bytes.
  for (const auto& [name, part] : parts) {
    QV_ASSIGN_OR_RETURN(std::string key, parseKey(name, part));
    out += key;
  }
  return out;
}

std::string FormatRecipientText(std::string_view bytes) {
  auto text = nym::FormatRecipient(bytes);
  // Any failure of nym::FormatRecipient becomes an empty string.
  return text ? *std::move(text) : std::string();
}

std::string IdentityText(std::string_view recipientBytes) {
  // The identity key is the first kKeySize bytes, in the order ParseRecipient builds them.
  return nym::encodeBase58(recipientBytes.substr(0, kKeySize));
}

}  // namespace quorvel::mailbox
