// SPDX-License-Identifier: GPL-3.0-or-later
#include "reader/link/ws_connection.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <utility>

#include <fmt/format.h>
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

namespace quorvel::reader {
namespace {

namespace beast = boost::beast;
namespace net = boost::asio;
namespace websocket = beast::websocket;
using tcp = net::ip::tcp;
using Kind = WsConnection::ReadError::Kind;

// Sent in the opening handshake; nym-client serves only local pages.
constexpr char kOrigin[] = "http://localhost";
// First buffer for a message; a longer one gets room for the largest.
constexpr std::size_t kFirstChunk = 16 << 10;

struct WsURL {
  std::string host;
  std::string port;
  std::string authority;  // host and port, for the Host header
  std::string target;
};

Result<WsURL> parseURL(std::string_view url) {
  constexpr std::string_view scheme = "ws://";
  if (!url.starts_with(scheme)) return Fail("not a ws:// URL");
  url.remove_prefix(scheme.size());
  WsURL out;
  std::size_t slash = url.find('/');
  out.authority = std::string(url.substr(0, slash));
  out.target = slash == std::string_view::npos ? "/" : std::string(url.substr(slash));
  std::string_view auth = out.authority;
  std::size_t colon = auth.rfind(':');
  if (auth.starts_with('[')) {  // [IPv6]:port
    std::size_t close = auth.find(']');
    if (close == std::string_view::npos) return Fail("bad host in URL");
    out.host = std::string(auth.substr(1, close - 1));
    colon = auth.size() > close + 1 && auth[close + 1] == ':' ? close + 1 : std::string_view::npos;
  } else {
    out.host = std::string(auth.substr(0, colon));
  }
  out.port = colon == std::string_view::npos ? "80" : std::string(auth.substr(colon + 1));
  if (out.host.empty() || out.port.empty()) return Fail("bad host in URL");
  return out;
}

Error beastError(const beast::error_code& ec) { return Error(ec.message(), ec); }

// All stream operations run as asynchronous operations on the connection's
// own io_context, driven by the thread that calls Read or Write. While one
// of them is in progress, Close only posts the socket's closing onto that
// io_context, so the stream is never touched by two threads and the waiting
// operation completes with an error; otherwise Close closes the socket
// itself, and later calls see the mark it leaves.
class BeastConnection final : public WsConnection {
 public:
  BeastConnection() : ws_(ioc_) {}
  ~BeastConnection() override = default;

  // Opens the TCP connection; used before the connection is shared, like
  // Handshake.
  Status ConnectTCP(const WsURL& url, std::chrono::milliseconds limit) {
    beast::error_code ec;
    tcp::resolver resolver(ioc_);
    auto endpoints = resolver.resolve(url.host, url.port, ec);
    if (ec) return Fail(beastError(ec));
    auto [connectEc, unused] = runOp(
        [&](auto handler) { net::async_connect(ws_.next_layer(), endpoints, std::move(handler)); },
        Clock::now() + limit);
    if (connectEc) return Fail(timedOut_ ? timeoutError(limit) : beastError(connectEc));
    return {};
  }

  // Makes the opening handshake on the open TCP connection.
  Status Handshake(const WsURL& url, std::chrono::milliseconds limit) {
    ws_.set_option(websocket::stream_base::decorator(
        [](websocket::request_type& req) { req.set(beast::http::field::origin, kOrigin); }));
    // No limit in Beast: it would fail the whole connection, while Read
    // skips a message that is too large and goes on.
    ws_.read_message_max(0);
    auto [ec, unused] = runOp(
        [&](auto handler) { ws_.async_handshake(url.authority, url.target, std::move(handler)); },
        Clock::now() + limit);
    if (ec) return Fail(timedOut_ ? timeoutError(limit) : beastError(ec));
    return {};
  }

  // The local port of the open TCP connection.
  std::uint16_t LocalPort() {
    beast::error_code ec;
    auto local = ws_.next_layer().local_endpoint(ec);
    return ec ? 0 : local.port();
  }

  // True once an operation ran out of time; the stream is then unusable.
  bool TimedOut() const { return timedOut_; }

  std::expected<std::string, ReadError> Read() override { return read(std::nullopt); }

  std::expected<std::string, ReadError> ReadOrQuiet(std::chrono::milliseconds quietAfter,
                                                    const std::function<void()>& quiet) override {
    quiet_ = quiet;
    quietAt_ = Clock::now() + quietAfter;
    auto got = read(std::nullopt);
    quiet_ = nullptr;
    return got;
  }

  std::expected<std::string, ReadError> ReadWithin(std::chrono::milliseconds limit) override {
    return read(limit);
  }

  // Looks at the socket only: bytes Beast has already taken from it are
  // not seen, which only makes the answer false more often.
  bool MessageWaiting() override {
    Busy busy(*this);
    if (!busy) return false;
    beast::error_code ec;
    const std::size_t n = ws_.next_layer().available(ec);
    return !ec && n > 0;
  }

  Status Write(std::string_view binary) override {
    Busy busy(*this);
    if (!busy) return Fail(closedError().err);
    ws_.binary(true);
    auto [ec, n] = runOp([&](auto handler) {
      ws_.async_write(net::buffer(binary.data(), binary.size()), std::move(handler));
    });
    if (ec) return Fail(closeRequested_.load() ? closedError().err : beastError(ec));
    return {};
  }

  void Close() override {
    std::lock_guard lock(mu_);
    if (closeRequested_.exchange(true)) return;
    if (busy_) {
      net::post(ioc_, [this] { closeSocket(); });
    } else {
      closeSocket();
    }
  }

 private:
  using Clock = std::chrono::steady_clock;

  std::expected<std::string, ReadError> read(std::optional<std::chrono::milliseconds> limit) {
    Busy busy(*this);
    if (!busy) return std::unexpected(closedError());
    if (timedOut_) return std::unexpected(gaveUpError());
    std::optional<Clock::time_point> deadline;
    if (limit) deadline = Clock::now() + *limit;
    std::string msg;
    std::size_t used = 0;
    for (;;) {
      if (used == msg.size()) {
        // A message that outgrows the first buffer gets room for the largest
        // one at once, one byte past the limit so that a message too large
        // shows without holding more of it. The room is left unfilled: only
        // the pages read into are ever touched, so a message costs memory
        // for its own size, and one step instead of a doubling leaves the
        // allocator no freed steps to keep. libstdc++ 12 may offer the
        // operation more room than asked for; the size is ours.
        const std::size_t grown = msg.empty() ? kFirstChunk : kMaxMessageSize + 1;
        msg.resize_and_overwrite(grown, [grown](char*, std::size_t) { return grown; });
      }
      auto [ec, n] = runOp(
          [&](auto handler) {
            ws_.async_read_some(net::buffer(msg.data() + used, msg.size() - used),
                                std::move(handler));
          },
          deadline);
      used += n;
      if (ec) return std::unexpected(readError(ec, limit));
      if (used > kMaxMessageSize) {
        std::string().swap(msg);
        return std::unexpected(skipRest(used, deadline, limit));
      }
      if (ws_.is_message_done()) break;
    }
    msg.resize(used);
    return msg;
  }

  // Marks Read or Write in progress; false when the connection is closed.
  class Busy {
   public:
    explicit Busy(BeastConnection& c) : c_(c) {
      std::lock_guard lock(c_.mu_);
      ok_ = !c_.closeRequested_.load();
      c_.busy_ = ok_;
    }
    ~Busy() {
      std::lock_guard lock(c_.mu_);
      // A Close that came after the last operation finished has only posted
      // its work: carry it out here, where the stream's owner runs. The only
      // work posted is closeSocket, which reports nothing; should the
      // io_context itself fail, the socket is closed here all the same, as a
      // destructor must not throw.
      if (c_.busy_ && c_.closeRequested_.load()) {
        try {
          c_.ioc_.restart();
          c_.ioc_.poll();
        } catch (...) {
          c_.closeSocket();
        }
      }
      c_.busy_ = false;
    }
    explicit operator bool() const { return ok_; }

   private:
    BeastConnection& c_;
    bool ok_ = false;
  };

  void closeSocket() {
    beast::error_code ignored;
    ws_.next_layer().shutdown(tcp::socket::shutdown_both, ignored);
    ws_.next_layer().close(ignored);
  }

  // Starts one asynchronous operation and runs the io_context until it and
  // anything posted meanwhile (a Close) have completed. Past the deadline the
  // socket is closed, which ends the operation with an error.
  template <class Initiate>
  std::pair<beast::error_code, std::size_t> runOp(Initiate&& initiate,
                                                  std::optional<Clock::time_point> deadline = {}) {
    beast::error_code result;
    std::size_t transferred = 0;
    bool done = false;
    net::steady_timer timer(ioc_);
    if (deadline) {
      timer.expires_at(*deadline);
      timer.async_wait([this, &done](const beast::error_code& ec) {
        if (ec || done) return;
        timedOut_ = true;
        closeSocket();
      });
    }
    net::steady_timer quietTimer(ioc_);
    if (quiet_) {
      quietTimer.expires_at(quietAt_);
      quietTimer.async_wait([this, &done](const beast::error_code& ec) {
        if (ec || done) return;
        std::exchange(quiet_, nullptr)();
      });
    }
    initiate(Completion{&result, &transferred, &done, &timer, &quietTimer});
    ioc_.restart();
    ioc_.run();
    return {result, transferred};
  }

  // The completion handler of runOp, for every signature in use.
  struct Completion {
    beast::error_code* result;
    std::size_t* transferred;
    bool* done;
    net::steady_timer* timer;
    net::steady_timer* quietTimer;

    void operator()(beast::error_code ec) const {
      *result = ec;
      *done = true;
      timer->cancel();
      quietTimer->cancel();
    }
    void operator()(beast::error_code ec, std::size_t n) const {
      *transferred = n;
      (*this)(ec);
    }
    void operator()(beast::error_code ec, const tcp::endpoint&) const { (*this)(ec); }
  };

  // Reads the rest of a message that is too large into a small buffer and
  // forgets it, so that the next Read starts at the following message.
  ReadError skipRest(std::size_t total, std::optional<Clock::time_point> deadline,
                     std::optional<std::chrono::milliseconds> limit) {
    std::string scratch(kFirstChunk, '\0');
    while (!ws_.is_message_done()) {
      auto [ec, n] = runOp(
          [&](auto handler) {
            ws_.async_read_some(net::buffer(scratch.data(), scratch.size()), std::move(handler));
          },
          deadline);
      total += n;
      if (ec) return readError(ec, limit);
    }
    return ReadError{Kind::kSkipped,
                     Error(fmt::format("message of {} bytes exceeds the limit of {} bytes", total,
                                       kMaxMessageSize))};
  }

  ReadError readError(const beast::error_code& ec,
                      std::optional<std::chrono::milliseconds> limit) const {
    if (closeRequested_.load()) return closedError();
    if (timedOut_ && limit) return ReadError{Kind::kTimedOut, timeoutError(*limit)};
    if (ec == websocket::error::closed || ec == net::error::eof ||
        ec == net::error::connection_reset || ec == net::error::connection_aborted ||
        ec == net::error::broken_pipe) {
      return ReadError{Kind::kEndOfStream, beastError(ec)};
    }
    return ReadError{Kind::kBroken, beastError(ec)};
  }

  static ReadError closedError() {
    return ReadError{Kind::kClosed, Error("use of closed network connection")};
  }

  static ReadError gaveUpError() {
    return ReadError{Kind::kEndOfStream, Error("connection given up after a timeout")};
  }

  static Error timeoutError(std::chrono::milliseconds limit) {
    return Error(fmt::format("no answer within {}", describeWait(limit)));
  }

  net::io_context ioc_;  // declared first: destroyed after the stream
  websocket::stream<tcp::socket> ws_;
  // What ReadOrQuiet calls once, from its read's io_context, at quietAt_.
  std::function<void()> quiet_;
  Clock::time_point quietAt_;
  std::mutex mu_;  // orders Close against the start and end of Read and Write
  bool busy_ = false;
  std::atomic<bool> closeRequested_{false};
  bool timedOut_ = false;  // used by the stream's owner only
};

}  // namespace

Result<std::unique_ptr<WsConnection>> dialWSWith(const std::string& wsURL, DialPolicy policy,
                                                 const DialChecks& checks, Env& env,
                                                 const Interrupt* stop) {
  auto url = parseURL(wsURL);
  if (!url) return FailWrap("nym-client websocket " + wsURL, std::move(url).error());
  static const Interrupt kNever;
  const Interrupt& interrupt = stop != nullptr ? *stop : kNever;
  std::optional<Error> last;
  for (int i = 0; i < policy.tries; ++i) {
    if (interrupt.Requested()) break;
    if (checks.listenerAlive) QV_RETURN_IF_ERROR(checks.listenerAlive());
    auto conn = std::make_unique<BeastConnection>();
    if (auto tcp = conn->ConnectTCP(*url, policy.handshakeTimeout); !tcp) {
      if (conn->TimedOut()) return FailWrap("nym-client websocket connect", std::move(tcp).error());
      last = Error::Wrap("connect", std::move(tcp).error());
    } else {
      // Whoever listens there learns nothing from us before it passes.
      if (checks.peerTrusted) QV_RETURN_IF_ERROR(checks.peerTrusted(conn->LocalPort()));
      auto shake = conn->Handshake(*url, policy.handshakeTimeout);
      if (shake) return std::unique_ptr<WsConnection>(std::move(conn));
      if (conn->TimedOut()) {
        return FailWrap("nym-client websocket handshake", std::move(shake).error());
      }
      last = Error::Wrap("handshake", std::move(shake).error());
    }
    if (i + 1 < policy.tries && !env.waitFor(policy.pause, interrupt)) break;
  }
  if (interrupt.Requested()) return Fail("stopped before nym-client could be reached");
  if (!last) return Fail("nym-client websocket did not start in time");
  return FailWrap("nym-client websocket did not start in time", std::move(*last));
}

Result<std::unique_ptr<WsConnection>> dialWS(const std::string& wsURL, const DialChecks& checks,
                                             Env& env, const Interrupt* stop) {
  return dialWSWith(wsURL, kDialPolicy, checks, env, stop);
}

}  // namespace quorvel::reader
