// SPDX-License-Identifier: GPL-3.0-or-later
#include "ws_test_server.h"

#include <sys/socket.h>

#include <boost/beast/http.hpp>

namespace quorvel::reader::testing {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;

TestWsServer::TestWsServer(Script script, bool listen)
    : script_(std::move(script)), acceptor_(ioc_) {
  acceptor_.open(tcp::v4());
  acceptor_.bind(tcp::endpoint(net::ip::make_address("127.0.0.1"), 0));
  port_ = acceptor_.local_endpoint().port();
  if (listen) Listen();
}

TestWsServer::~TestWsServer() {
  stopping_ = true;
  // Wakes a waiting accept; the acceptor itself belongs to the server thread.
  ::shutdown(acceptor_.native_handle(), SHUT_RDWR);
  if (thread_.joinable()) thread_.join();
}

void TestWsServer::Listen() {
  acceptor_.listen();
  thread_ = std::thread([this] { serve(); });
}

std::string TestWsServer::URL() const { return "ws://127.0.0.1:" + std::to_string(port_); }

TestWsServer::Handshake TestWsServer::LastHandshake() {
  std::lock_guard lock(mu_);
  return last_;
}

void TestWsServer::serve() {
  while (!stopping_) {
    beast::error_code ec;
    tcp::socket sock(ioc_);
    acceptor_.accept(sock, ec);
    if (ec || stopping_) return;
    try {
      beast::flat_buffer buf;
      http::request<http::empty_body> req;
      http::read(sock, buf, req);
      {
        std::lock_guard lock(mu_);
        last_.origin = std::string(req[http::field::origin]);
        last_.subprotocol = req.count(http::field::sec_websocket_protocol) > 0;
      }
      Stream ws(std::move(sock));
      ws.accept(req);
      script_(ws);
      // NOLINTNEXTLINE(bugprone-empty-catch): a client gone is no fault of the server's
    } catch (const std::exception&) {
      // The client went away; take the next connection.
    }
  }
}

}  // namespace quorvel::reader::testing
