// The WebSocket connection to nym-client and the frames that cross it.
#pragma once

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "common/error.h"
#include "reader/config.h"
#include "reader/private_key.h"

namespace quorvel::reader {

// One whole WebSocket message per Read. Read and Write are used by one
// thread at a time; Close may be called from any thread and makes a
// pending Read fail with ReadError::Kind::kClosed.
class WsConnection {
 public:
  struct ReadError {
    enum class Kind {
      kEndOfStream,  // the peer closed the connection or it ended
      kClosed,       // Close() was called
      kBroken,       // the stream is unusable (protocol violation, I/O error)
      kSkipped,      // one message was refused (too large); the next Read goes on
    };
    Kind kind;
    quorvel::Error err;
  };

  virtual ~WsConnection() = default;
  virtual std::expected<std::string, ReadError> Read() = 0;
  virtual Status Write(std::string_view binary) = 0;
  virtual void Close() = 0;
};

inline constexpr std::size_t kMaxMessageSize = 32u << 20;

// Up to 120 connection tries 500 ms apart; logs "Nym mixnet connection ready."
Result<std::unique_ptr<WsConnection>> dialWS(const std::string& wsURL, const Hooks& hooks);

// Asks for the inbox address; returns "" after reporting a failure. Frames
// that carry a received message and arrive before the answer are appended
// to `early` in order, for the receive loop.
std::string querySelfAddress(WsConnection& ws, const Hooks& hooks, std::deque<std::string>& early);

// The envelope inside one non-empty frame, or nothing for an unreadable frame.
std::optional<std::string> extractMessage(std::string_view frame);

struct ReceiveContext {
  WsConnection& ws;
  const Config& cfg;
  const Hooks& hooks;
  const PrivateKey& privKey;
  std::deque<std::string>& early;  // frames to handle before reading
  std::mutex& frameMu;             // held while one frame is handled
  std::atomic<bool>& closing;      // set by Close before it closes ws
};

// Receives, opens and stores frames until the connection ends.
void receiveLoop(ReceiveContext ctx);

}  // namespace quorvel::reader
