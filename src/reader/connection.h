// The WebSocket connection to nym-client and what travels over it.
//
// Thread safety: one thread at a time uses a WsConnection for Read and Write
// (Start's thread, then the receive task). Close may be called from any
// thread, also while a Read waits, and makes that Read fail with kClosed.
#pragma once

#include <atomic>
#include <cstddef>
#include <deque>
#include <expected>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "common/error.h"
#include "reader/config.h"
#include "reader/frames.h"
#include "reader/name_counters.h"
#include "reader/private_key.h"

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
    };
    Kind kind;
    quorvel::Error err;
  };

  virtual ~WsConnection() = default;
  // The next data message, text or binary alike.
  virtual std::expected<std::string, ReadError> Read() = 0;
  // Sends `binary` as one binary message.
  virtual Status Write(std::string_view binary) = 0;
  // Ends the connection; idempotent, safe from any thread.
  virtual void Close() = 0;
};

// Up to 120 connection tries 500 ms apart; logs "Nym mixnet connection ready."
Result<std::unique_ptr<WsConnection>> dialWS(const std::string& wsURL, const Hooks& hooks);

// Asks for the inbox address; returns "" after reporting a failure. Frames
// that carry a received message and arrive before the answer are appended
// to `early` in order, for the receive loop.
std::string querySelfAddress(WsConnection& ws, const Hooks& hooks, std::deque<std::string>& early);

struct ReceiveContext {
  WsConnection& ws;
  const Config& cfg;
  const Hooks& hooks;
  const PrivateKey& privKey;
  std::deque<std::string>& early;  // frames to handle before reading
  std::mutex& frameMu;             // held while one frame is handled
  std::atomic<bool>& closing;      // set by Close before it closes ws
  NameCounters& names;             // free-name counters of the task's submissions
};

// Receives, opens and stores messages until the connection ends. An end not
// caused by Close is reported once through Error; after Close it returns
// silently.
void receiveLoop(ReceiveContext ctx);

}  // namespace quorvel::reader
