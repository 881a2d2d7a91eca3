// SPDX-License-Identifier: GPL-3.0-or-later
// Taking the submission envelope out of a frame that nym-client delivers.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel::reader {

// Where the envelope lies in its frame.
struct EnvelopeAt {
  std::size_t offset = 0;
  std::size_t size = 0;
};

// Finds the envelope inside one frame, or nothing when the frame is
// unreadable. The first byte alone decides the form: 0x01 the binary
// received-message frame, "{" its JSON form ({"type":"received",
// "message":<Base64>, ...}). The WebSocket frame kind (text or binary) plays
// no part.
//
// The envelope is left in the frame's own buffer, so that a large message is
// never held twice: the JSON form's Base64 is decoded over the frame's bytes
// (which changes them). Only a Base64 text that the JSON escapes is copied
// out to be decoded.
std::optional<EnvelopeAt> extractEnvelope(std::string& frame);

// extractEnvelope on a copy of `frame`: the envelope as a string of its own.
std::optional<std::string> extractMessage(std::string_view frame);

}  // namespace quorvel::reader
