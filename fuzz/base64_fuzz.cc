// SPDX-License-Identifier: GPL-3.0-or-later
// Base64: the strict decoder against an independent validity rule, and
// encode/decode round trips.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/base64.h"
#include "fuzz_check.h"

namespace {

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Line ends are skipped wherever they stand; what is left must be whole
// quartets of alphabet characters with at most two "=" at the very end.
bool validBase64(std::string_view s, std::size_t& padding) {
  padding = 0;
  if (s.size() % 4 != 0) return false;
  while (padding < s.size() && s[s.size() - 1 - padding] == '=') ++padding;
  if (padding > 2) return false;
  for (std::size_t i = 0; i + padding < s.size(); ++i) {
    if (kAlphabet.find(s[i]) == std::string_view::npos) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorvel;
  const std::string_view in = fuzz::asText(data, size);

  std::string stripped;
  for (char c : in) {
    if (c != '\r' && c != '\n') stripped.push_back(c);
  }
  std::size_t padding = 0;
  const bool valid = validBase64(stripped, padding);
  const auto decoded = base64::Decode(in);
  FUZZ_CHECK(decoded.has_value() == valid);
  if (decoded) {
    FUZZ_CHECK(decoded->size() == stripped.size() / 4 * 3 - padding);
    // Unused low bits may differ, so compare through a second decode.
    const std::string again = base64::Encode(*decoded);
    FUZZ_CHECK(again.size() == stripped.size());
    const auto redecoded = base64::Decode(again);
    FUZZ_CHECK(redecoded && *redecoded == *decoded);
  } else {
    FUZZ_CHECK(!decoded.error().message().empty());
  }

  const std::string encoded = base64::Encode(in);
  FUZZ_CHECK(encoded.size() == (in.size() + 2) / 3 * 4);
  const auto back = base64::Decode(encoded);
  FUZZ_CHECK(back && *back == in);
  return 0;
}
