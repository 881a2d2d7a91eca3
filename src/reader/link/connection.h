// SPDX-License-Identifier: GPL-3.0-or-later
// The WebSocket connection to nym-client and what travels over it.
//
// Thread safety: one thread at a time uses a WsConnection for Read and Write
// (Start's thread, then the receive task). Close may be called from any
// thread, also while a Read waits, and makes that Read fail with kClosed.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "common/env.h"
#include "common/error.h"

namespace quorvel::reader {

// The largest WebSocket message the reader takes; a larger one is skipped.
inline constexpr std::size_t kMaxMessageSize = 32u << 20;

// One whole WebSocket message per Read, fragments joined.
class WsConnection {
 public:
  struct ReadError {
    enum class Kind {
      kEndOfStream,  // the peer closed the connection or it ended
      kClosed,       // Close() was called
      kBroken,       // the stream is unusable (protocol violation, I/O error)
      kSkipped,      // one message was refused (too large); the next Read goes on
      kTimedOut,     // ReadWithin ran out of time; the connection is given up
    };
    Kind kind;
    quorvel::Error err;
  };

  virtual ~WsConnection() = default;
  // The next data message, text or binary alike.
  virtual std::expected<std::string, ReadError> Read() = 0;
  // Read, failing with kTimedOut when the message has not come in whole
  // within `limit`. After that failure Read ends with kEndOfStream.
  virtual std::expected<std::string, ReadError> ReadWithin(std::chrono::milliseconds limit) = 0;
  // Whether bytes of a next message have already arrived, so that a Read
  // now would hardly wait. Never waits itself; may answer false while a
  // message is in fact at hand, and true for bytes that make no message
  // (a ping).
  virtual bool MessageWaiting() { return false; }
  // Read, calling `quiet` once, on this thread, when no message has come in
  // whole `quietAfter` after the call; the read then goes on waiting.
  virtual std::expected<std::string, ReadError> ReadOrQuiet(std::chrono::milliseconds quietAfter,
                                                            const std::function<void()>& quiet) = 0;
  // Sends `binary` as one binary message.
  virtual Status Write(std::string_view binary) = 0;
  // Ends the connection; idempotent, safe from any thread.
  virtual void Close() = 0;
};

// How long the TCP connection and the opening handshake may each take.
inline constexpr std::chrono::milliseconds kHandshakeTimeout{10'000};
// How long each frame may take while the inbox address is awaited.
inline constexpr std::chrono::milliseconds kSelfAddressTimeout{30'000};

// "30 s", or "250 ms" for a wait that is not whole seconds.
std::string describeWait(std::chrono::milliseconds wait);

// Checks that the dial makes; an empty one is skipped, and a failing one
// ends the dial with its error.
struct DialChecks {
  // Before each try: fails once the program that is to listen has ended.
  std::function<Status()> listenerAlive;
  // Once a TCP connection stands, before the handshake, given the local
  // port it was made from: fails when the program at its far end may not
  // be trusted.
  std::function<Status(std::uint16_t localPort)> peerTrusted;
};

// Up to 120 connection tries 500 ms apart, the pauses waited on `env` and
// ended by `stop`. The final error carries the last try's.
Result<std::unique_ptr<WsConnection>> dialWS(const std::string& wsURL, const DialChecks& checks,
                                             Env& env = Env::Default(),
                                             const Interrupt* stop = nullptr);

// What the receiver of a frame made of it while the address is awaited.
enum class FrameTaken {
  kMessage,     // it carried a message, which was dealt with: wait on
  kNotMessage,  // neither a message nor the answer: the query fails
  kEnd,         // the query is to end here, quietly
};

// Asks for the inbox address. Frames that arrive before the answer go to
// `onFrame` one by one as they come: nym-client hands over the messages it
// kept before it answers. The answer is known by its tag, so that every
// other frame is handed over unparsed and parsed once, by its receiver.
// When `onFrame` answers kEnd the query ends there, quietly, with "". Fails
// with "selfAddress send|recv|decode: <cause>", for the caller to report.
Result<std::string> querySelfAddress(WsConnection& ws,
                                     const std::function<FrameTaken(std::string frame)>& onFrame,
                                     std::chrono::milliseconds timeout = kSelfAddressTimeout);

}  // namespace quorvel::reader
