// SPDX-License-Identifier: GPL-3.0-or-later
// Taking the envelope out of a received frame: the binary form against an
// independent reading of its layout, any input through the JSON reader, and
// the input as a payload wrapped in each form.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/base64.h"
#include "fuzz_check.h"
#include "nym/protocol.h"
#include "reader/link/frames.h"

namespace {

// Tag 0x01, flag 0 or 1, a 16-byte sender tag after flag 1, a big-endian
// u64 that equals the bytes after it exactly, the payload.
std::optional<std::string_view> binaryPayload(std::string_view frame) {
  if (frame.size() < 2 || frame[0] != '\x01') return std::nullopt;
  if (frame[1] != '\0' && frame[1] != '\x01') return std::nullopt;
  const std::size_t header = frame[1] == '\x01' ? 2 + 16 : 2;
  if (frame.size() < header + 8) return std::nullopt;
  std::uint64_t len = 0;
  for (std::size_t i = 0; i < 8; ++i) len = len << 8 | static_cast<std::uint8_t>(frame[header + i]);
  if (len != frame.size() - header - 8) return std::nullopt;
  return frame.substr(header + 8);
}

std::string binaryFrame(std::string_view payload, bool withSenderTag) {
  std::string frame{'\x01', withSenderTag ? '\x01' : '\0'};
  if (withSenderTag) frame.append(16, '\x5a');
  for (int shift = 56; shift >= 0; shift -= 8) {
    frame.push_back(static_cast<char>(static_cast<std::uint64_t>(payload.size()) >> shift));
  }
  frame.append(payload);
  return frame;
}

void expectPayload(std::string_view frame, std::string_view payload) {
  const auto got = quorvel::reader::extractMessage(frame);
  FUZZ_CHECK(got && *got == payload);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorvel;
  const std::string_view in = fuzz::asText(data, size);

  const auto got = reader::extractMessage(in);
  if (!in.empty() && in[0] == '\x01') {
    const auto want = binaryPayload(in);
    FUZZ_CHECK(got.has_value() == want.has_value());
    if (got) FUZZ_CHECK(*got == *want);
    const auto decoded = nym::DecodeReceived(in);
    FUZZ_CHECK(decoded == got);
  } else if (in.empty() || in[0] != '{') {
    FUZZ_CHECK(!got.has_value());
  }

  expectPayload(binaryFrame(in, false), in);
  expectPayload(binaryFrame(in, true), in);
  const std::string b64 = base64::Encode(in);
  expectPayload(R"({"type":"received","message":")" + b64 + "\"}", in);
  expectPayload(R"({"Message":")" + b64 + R"(","senderTag":"x","TYPE":"received"} )", in);
  return 0;
}
