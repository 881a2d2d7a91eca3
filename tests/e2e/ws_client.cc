// SPDX-License-Identifier: GPL-3.0-or-later
#include "ws_client.h"

#include <thread>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

namespace quorvel::e2e {

namespace beast = boost::beast;
namespace net = boost::asio;
namespace websocket = beast::websocket;
using tcp = net::ip::tcp;

// Every asynchronous operation is started and then driven to completion on the caller's thread by
// running `ioc` for a limited time. Handlers capture the caller's stack variables by reference,
// which is why runFor must not return while one is still pending.
struct WsClient::Impl {
  net::io_context ioc;
  websocket::stream<tcp::socket> ws{ioc};

  // Runs the pending operation for at most `timeout`; false when it did not
  // complete (the socket is then closed so that it does).
  bool runFor(std::chrono::milliseconds timeout, const bool& done) {
    // A previous run leaves the io_context stopped; without restart(), run_for would return at
    // once.
    ioc.restart();
    ioc.run_for(timeout);
    if (done) return true;
    beast::error_code ignored;
    // Closing the socket makes the pending operation finish with an error. run() then executes its
    // handler before this returns, so the handler never writes to stack variables that are already
    // gone.
    ws.next_layer().close(ignored);
    ioc.restart();
    ioc.run();
    return false;
  }
};

WsClient::WsClient() : impl_(std::make_unique<Impl>()) {}
WsClient::~WsClient() = default;

// The TCP connect blocks without a time limit; only the handshake is bounded, at 5 s. `out` is set
// only on success.
std::string WsClient::TryConnect(std::uint16_t port, std::unique_ptr<WsClient>* out) {
  std::unique_ptr<WsClient> c(new WsClient());
  beast::error_code ec;
  c->impl_->ws.next_layer().connect(tcp::endpoint(net::ip::make_address_v4("127.0.0.1"), port), ec);
  if (ec) return "connect: " + ec.message();
  bool done = false;
  c->impl_->ws.async_handshake("127.0.0.1:" + std::to_string(port), "/", [&](beast::error_code e) {
    ec = e;
    done = true;
  });
  if (!c->impl_->runFor(std::chrono::milliseconds(5000), done)) return "handshake: timeout";
  if (ec) return "handshake: " + ec.message();
  c->impl_->ws.binary(true);
  *out = std::move(c);
  return "";
}

std::unique_ptr<WsClient> WsClient::Connect(std::uint16_t port, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  std::unique_ptr<WsClient> c;
  // Each failed attempt's client is discarded, and the next attempt follows after 50 ms until the
  // deadline.
  while (!TryConnect(port, &c).empty()) {
    if (std::chrono::steady_clock::now() >= deadline) return nullptr;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return c;
}

bool WsClient::Write(const std::string& binary) {
  beast::error_code ec;
  // Set before every write so that every message goes out as a binary frame.
  impl_->ws.binary(true);
  impl_->ws.write(net::buffer(binary), ec);
  return !ec;
}

WsClient::ReadResult WsClient::Read(std::chrono::milliseconds timeout) {
  Message m;
  beast::flat_buffer buffer;
  auto deadline = std::chrono::steady_clock::now() + timeout;
  // Frame by frame, so that a test sees how a message was split.
  do {
    bool done = false;
    beast::error_code ec;
    // Each read appends to the same buffer, and the loop runs until the stream reports the message
    // complete, so `data` is the whole message.
    impl_->ws.async_read_some(buffer, 0, [&](beast::error_code e, std::size_t) {
      ec = e;
      done = true;
    });
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // The time left is recomputed on each pass and is never below 1 ms, so an expired deadline
    // still gets one short try instead of a zero or negative wait.
    if (!impl_->runFor(std::max(left, std::chrono::milliseconds(1)), done)) return {{}, "timeout"};
    // Any part of the message read before a close or error is discarded.
    if (ec == websocket::error::closed) return {{}, "closed"};
    if (ec) return {{}, ec.message()};
    ++m.reads;
  } while (!impl_->ws.is_message_done());
  m.data = beast::buffers_to_string(buffer.data());
  m.text = impl_->ws.got_text();
  return {std::move(m), ""};
}

void WsClient::Close() {
  beast::error_code ec;
  bool done = false;
  impl_->ws.async_close(websocket::close_code::normal, [&](beast::error_code e) {
    ec = e;
    done = true;
  });
  // The close result is ignored; on a timeout, runFor closes the socket itself.
  impl_->runFor(std::chrono::milliseconds(2000), done);
}

}  // namespace quorvel::e2e
