// SPDX-License-Identifier: GPL-3.0-or-later
// A small WebSocket client for tests, on Boost.Beast, whose reads give up
// after a time limit instead of hanging the test.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace quorvel::e2e {

class WsClient {
 public:
  struct Message {
    std::string data;
    bool text = false;
    int reads = 0;  // partial reads it took: at least the number of its frames
  };
  struct ReadResult {
    std::optional<Message> message;
    std::string error;  // why no message came: "closed", "timeout", or the error text
  };

  // Tries to connect and complete the handshake until `timeout` has passed.
  static std::unique_ptr<WsClient> Connect(std::uint16_t port, std::chrono::milliseconds timeout);
  // One try: "" on success, else the reason.
  static std::string TryConnect(std::uint16_t port, std::unique_ptr<WsClient>* out);

  ~WsClient();
  bool Write(const std::string& binary);
  ReadResult Read(std::chrono::milliseconds timeout = std::chrono::milliseconds(10000));
  void Close();

 private:
  WsClient();
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace quorvel::e2e
