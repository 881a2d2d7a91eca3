// SPDX-License-Identifier: GPL-3.0-or-later
// A WebSocket server on 127.0.0.1 for tests. It takes connections one after
// another on its own thread and runs a script on each; the script uses the
// stream synchronously, and an exception ends that connection.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

namespace quorvel::reader::testing {

class TestWsServer {
 public:
  using Stream = boost::beast::websocket::stream<boost::asio::ip::tcp::socket>;
  using Script = std::function<void(Stream&)>;

  // Binds a free port; with `listen` false, connections are refused until
  // Listen() is called.
  explicit TestWsServer(Script script, bool listen = true);
  ~TestWsServer();
  TestWsServer(const TestWsServer&) = delete;
  TestWsServer& operator=(const TestWsServer&) = delete;

  void Listen();
  std::string URL() const;

  // What the last opening handshake asked for.
  struct Handshake {
    std::string origin;
    bool subprotocol = false;
  };
  Handshake LastHandshake();

 private:
  void serve();

  Script script_;
  boost::asio::io_context ioc_;
  boost::asio::ip::tcp::acceptor acceptor_;
  std::uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  std::mutex mu_;
  Handshake last_;
  std::thread thread_;
};

}  // namespace quorvel::reader::testing
