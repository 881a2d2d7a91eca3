// SPDX-License-Identifier: GPL-3.0-or-later
// Taking the submission envelope out of a frame that nym-client delivers.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quorvel::reader {

// The envelope inside one frame, or nothing when the frame is unreadable.
// The first byte alone decides the form: 0x01 the binary received-message
// frame, "{" its JSON form ({"type":"received","message":<Base64>, ...}).
// The WebSocket frame kind (text or binary) plays no part.
std::optional<std::string> extractMessage(std::string_view frame);

}  // namespace quorvel::reader
