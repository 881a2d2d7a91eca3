// SPDX-License-Identifier: GPL-3.0-or-later
#include "reader/link/ws_connection.h"

#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <future>
#include <optional>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <boost/asio/buffer.hpp>

#include "frame_builders.h"
#include "loop_fixture.h"
#include "nym/address.h"
#include "recording_hooks.h"
#include "tests/common/test_env.h"
#include "ws_test_server.h"

namespace quorvel::reader::testing {
namespace {

namespace net = boost::asio;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Kind = WsConnection::ReadError::Kind;
using Stream = TestWsServer::Stream;
using namespace std::chrono_literals;

// Reads until the client goes away (the read then throws).
void drain(Stream& ws) {
  // The loop has no exit: the read throws once the client closes, and TestWsServer::serve catches
  // that.
  boost::beast::flat_buffer b;
  for (;;) {
    ws.read(b);
    b.clear();
  }
}

void send(Stream& ws, const std::string& data, bool text = false) {
  // `text` picks the opcode of the frame that is written next.
  ws.text(text);
  ws.write(net::buffer(data));
}

std::string readText(Stream& ws, bool* binary = nullptr) {
  boost::beast::flat_buffer b;
  ws.read(b);
  if (binary) *binary = ws.got_binary();
  return boost::beast::buffers_to_string(b.data());
}

std::unique_ptr<WsConnection> dial(TestWsServer& server) {
  // Up to 5 tries, 20 ms apart.
  auto conn = dialWSWith(server.URL(), {5, 20ms});
  EXPECT_TRUE(conn) << conn.error().message();
  // A failed dial has already been recorded by EXPECT_TRUE; the null pointer is there for the
  // caller's ASSERT_TRUE.
  return conn ? std::move(*conn) : nullptr;
}

TEST(DialWS, ConnectsWithLocalOriginAndNoSubprotocol) {
  TestWsServer server(drain);
  auto conn = dialWS(server.URL(), {});
  ASSERT_TRUE(conn) << conn.error().message();
  EXPECT_EQ(server.LastHandshake().origin, "http://localhost");
  EXPECT_FALSE(server.LastHandshake().subprotocol);
}

// The server starts listening during the second pause: the first two tries
// fail, the third gets through.
TEST(DialWS, LateListenerReachedOnALaterTry) {
  // The port is bound but not listening, so connects are refused until Listen().
  TestWsServer server(drain, /*listen=*/false);
  class ListenLate final : public EnvWrapper {
   public:
    explicit ListenLate(TestWsServer& s) : EnvWrapper(Env::Default()), server_(s) {}
    // Returns at once, with no sleep; the second pause starts the listener, so the third try
    // connects out of up to 2000.
    bool waitFor(std::chrono::milliseconds, const Interrupt&) override {
      if (++waits == 2) server_.Listen();
      return true;
    }
    int waits = 0;

   private:
    TestWsServer& server_;
  } env(server);
  auto conn = dialWSWith(server.URL(), {2000, 20ms}, {}, env);
  ASSERT_TRUE(conn) << conn.error().message();
  EXPECT_EQ(env.waits, 2);
}

TEST(DialWS, GivesUpAfterTheLastTry) {
  TestWsServer server(drain, /*listen=*/false);
  // Listen() is never called, so all 3 tries are refused.
  auto conn = dialWSWith(server.URL(), {3, 10ms});
  ASSERT_FALSE(conn);
  // The last try's error is kept.
  EXPECT_EQ(conn.error().message(),
            "nym-client websocket did not start in time: connect: Connection refused");
}

// The pauses between tries are waited on the Env: here they pass without
// sleeping, and none follows the last try.
TEST(DialWS, PausesBetweenTriesOnTheEnvClock) {
  TestWsServer server(drain, /*listen=*/false);
  quorvel::testing::FakeClockEnv clock;
  // Five tries leave four pauses; the fake clock records each 10-minute pause without sleeping.
  auto conn = dialWSWith(server.URL(), {5, 10min}, {}, clock);
  ASSERT_FALSE(conn);
  EXPECT_THAT(clock.Waits(), ElementsAre(10min, 10min, 10min, 10min));
}

// A stop asked for during the dial ends it at the next pause.
TEST(DialWS, StopEndsTheDial) {
  TestWsServer server(drain, /*listen=*/false);
  Interrupt stop;
  // The stop is requested before dialing; with 120 tries 500 ms apart, a dial that ignored it
  // would run about a minute.
  stop.Request();
  auto conn = dialWSWith(server.URL(), {120, 500ms}, {}, Env::Default(), &stop);
  ASSERT_FALSE(conn);
  EXPECT_EQ(conn.error().message(), "stopped before nym-client could be reached");
}

// A URL that cannot be parsed is not tried a minute long.
TEST(DialWS, UnreadableURLFailsAtOnce) {
  // With 100000 tries of 10 minutes each, only an immediate failure lets this test end.
  auto conn = dialWSWith("http://127.0.0.1:1977", {100000, 10min});
  ASSERT_FALSE(conn);
  EXPECT_EQ(conn.error().message(), "nym-client websocket http://127.0.0.1:1977: not a ws:// URL");
}

// A TCP listener that takes connections and never says a word.
class SilentListener {
 public:
  // Port 0 lets the kernel choose a free port; URL() reads it back.
  SilentListener() : acceptor_(ioc_, {net::ip::make_address("127.0.0.1"), 0}) {
    thread_ = std::thread([this] {
      for (;;) {
        boost::system::error_code ec;
        net::ip::tcp::socket s(ioc_);
        // Accepted sockets are kept in `held_`, so their connections stay open and never answer;
        // an accept error, such as the one the destructor causes, ends the thread.
        acceptor_.accept(s, ec);
        if (ec) return;
        ++accepted_;
        held_.push_back(std::move(s));
      }
    });
  }
  ~SilentListener() {
    ::shutdown(acceptor_.native_handle(), SHUT_RDWR);
    thread_.join();
  }
  std::string URL() const {
    return "ws://127.0.0.1:" + std::to_string(acceptor_.local_endpoint().port());
  }
  int Accepted() const { return accepted_; }

 private:
  net::io_context ioc_;
  net::ip::tcp::acceptor acceptor_;
  std::vector<net::ip::tcp::socket> held_;
  // Atomic because the accept thread increments it while the test thread reads it.
  std::atomic<int> accepted_{0};
  std::thread thread_;
};

TEST(DialWS, HandshakeWithoutAnswerEndsTheDial) {
  SilentListener listener;
  // 50 tries 10 ms apart with a 200 ms handshake limit; a single accepted connection shows the
  // unanswered handshake is not retried.
  auto conn = dialWSWith(listener.URL(), {50, 10ms, 200ms});
  ASSERT_FALSE(conn);
  EXPECT_EQ(conn.error().message(), "nym-client websocket handshake: no answer within 200 ms");
  // The kernel completes the connection before the listener's thread has
  // taken it.
  for (int i = 0; i < 1000 && listener.Accepted() == 0; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(listener.Accepted(), 1);
}

TEST(DialWS, ChecksEndTheDialWithTheirError) {
  {
    SCOPED_TRACE("listener gone");
    TestWsServer server(drain, /*listen=*/false);
    int asked = 0;
    DialChecks checks;
    checks.listenerAlive = [&]() -> Status {
      // The first two calls pass and the third fails; the dial stops there and returns the check's
      // own error unchanged.
      return ++asked < 3 ? Status() : Fail("nym-client exited with status 1");
    };
    auto conn = dialWSWith(server.URL(), {1000, 10ms}, checks);
    ASSERT_FALSE(conn);
    EXPECT_EQ(conn.error().message(), "nym-client exited with status 1");
    EXPECT_EQ(asked, 3);
  }
  {
    SCOPED_TRACE("listener not trusted: no handshake is made");
    TestWsServer server(drain);
    DialChecks checks;
    checks.listenerAlive = [] { return Status(); };
    // The server is listening here; the empty origin below shows its handshake was never reached.
    checks.peerTrusted = [](std::uint16_t) -> Status {
      return Fail("another program holds the port");
    };
    auto conn = dialWSWith(server.URL(), {1000, 10ms}, checks);
    ASSERT_FALSE(conn);
    EXPECT_EQ(conn.error().message(), "another program holds the port");
    EXPECT_EQ(server.LastHandshake().origin, "");
  }
}

// One expected result of Read: a message, or a failure of `kind`.
struct Outcome {
  std::optional<std::string> message;
  // Read only when `message` is empty; Msg leaves it at this default.
  Kind kind = Kind::kBroken;
};
Outcome Msg(std::string m) { return {std::move(m)}; }
Outcome Fails(Kind k) { return {std::nullopt, k}; }

TEST(WsConnectionRead, MessagesAsTheServerSendsThem) {
  // Exactly kMaxMessageSize bytes, which Read must still accept; the oversized case is in
  // ReceiveLoopOverWS.
  const std::string largest(kMaxMessageSize, 'L');
  struct Case {
    const char* name;
    TestWsServer::Script script;
    std::vector<Outcome> want;
  } cases[] = {
      {"fragments joined around a ping",
       [](Stream& ws) {
         ws.binary(true);
         // A non-final fragment, then a ping between fragments; Read must join "hel" and "lo" into
         // one message.
         ws.write_some(false, net::buffer(std::string("hel")));
         ws.ping({});
         ws.write_some(true, net::buffer(std::string("lo")));
         ws.close(boost::beast::websocket::close_code::normal);
       },
       {Msg("hello"), Fails(Kind::kEndOfStream)}},
      {"text and binary alike, empty included",
       [](Stream& ws) {
         send(ws, R"({"type":"received"})", /*text=*/true);
         // A binary payload with an embedded zero byte, then an empty message, which is returned
         // as a message and not as the end.
         send(ws, std::string("\x01\x00", 2));
         send(ws, "");
         ws.close(boost::beast::websocket::close_code::normal);
       },
       {Msg(R"({"type":"received"})"), Msg(std::string("\x01\x00", 2)), Msg(""),
        Fails(Kind::kEndOfStream)}},
      {"connection dropped",
       [](Stream& ws) { ws.next_layer().close(); },
       {Fails(Kind::kEndOfStream)}},
      {"text not UTF-8",
       [](Stream& ws) {
         // Invalid UTF-8 in a text frame makes Read fail with kBroken rather than return the
         // bytes.
         send(ws, "ok\xff\xfe", /*text=*/true);
         drain(ws);  // so that the client's closing handshake meets a peer
       },
       {Fails(Kind::kBroken)}},
      {"largest message",
       [&largest](Stream& ws) {
         send(ws, largest);
         drain(ws);
       },
       {Msg(largest)}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestWsServer server(c.script);
    auto conn = dial(server);
    ASSERT_TRUE(conn);
    for (const auto& want : c.want) {
      auto got = conn->Read();
      if (want.message) {
        ASSERT_TRUE(got) << got.error().err.message();
        // EXPECT_TRUE on == keeps a failure from printing the 32 MiB values; only the size is
        // shown.
        EXPECT_TRUE(*got == *want.message) << got->size() << " bytes";
      } else {
        ASSERT_FALSE(got);
        EXPECT_EQ(got.error().kind, want.kind) << got.error().err.message();
      }
    }
  }
}

TEST(WsConnectionClose, EndsABlockedReadFromAnotherThread) {
  TestWsServer server(drain);
  auto conn = dial(server);
  ASSERT_TRUE(conn);
  auto reading = std::async(std::launch::async, [&] { return conn->Read(); });
  // The server only drains, so the read is still blocked after 50 ms.
  EXPECT_EQ(reading.wait_for(50ms), std::future_status::timeout);
  conn->Close();
  auto got = reading.get();
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().kind, Kind::kClosed);

  // A second Close is accepted; after it Read still reports kClosed and Write fails.
  conn->Close();
  got = conn->Read();
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().kind, Kind::kClosed);
  EXPECT_FALSE(conn->Write("\x03"));
}

TEST(WsConnectionClose, WithoutAPendingReadTheServerSeesTheEnd) {
  std::promise<void> peerGone;
  TestWsServer server([&](Stream& ws) {
    try {
      drain(ws);
    } catch (...) {
      peerGone.set_value();
      // Rethrown so serve's catch still ends the connection.
      throw;
    }
  });
  auto conn = dial(server);
  ASSERT_TRUE(conn);
  conn->Close();
  EXPECT_EQ(peerGone.get_future().wait_for(10s), std::future_status::ready);
}

TEST(QuerySelfAddressOverWS, AnswerAfterEarlyReceivedMessages) {
  const std::string early1 = BinaryFrame("first");
  const std::string early2 = R"({"type":"received","message":"aGk="})";
  // Carries the request payload and whether it came as a binary frame from the server thread.
  std::promise<std::pair<std::string, bool>> request;
  TestWsServer server([&](Stream& ws) {
    bool binary = false;
    std::string req = readText(ws, &binary);
    request.set_value({req, binary});
    send(ws, early1);
    send(ws, early2, /*text=*/true);
    send(ws, SelfAddressFrame());
    drain(ws);
  });
  auto conn = dial(server);
  ASSERT_TRUE(conn);
  std::vector<std::string> handed;
  // The callback records every frame it is given; the check below shows it gets the two early
  // frames and never the answer.
  Result<std::string> addr = querySelfAddress(*conn, [&](const std::string& frame) {
    handed.push_back(frame);
    return TakenAs(frame);
  });
  ASSERT_TRUE(addr) << addr.error().message();
  EXPECT_EQ(*addr, nym::FormatRecipient(SelfAddressFrame().substr(1)).value());
  EXPECT_THAT(handed, ElementsAre(early1, early2));
  EXPECT_EQ(request.get_future().get(), std::make_pair(std::string("\x03"), true));
}

// A peer that takes the request and never answers: the query gives up with
// that failure, and the receive loop that follows ends with the connection
// given up, reporting nothing more.
TEST(QuerySelfAddressOverWS, NoAnswerEndsTheWait) {
  TestWsServer server(drain);
  LoopEnv env;
  auto conn = dial(server);
  ASSERT_TRUE(conn);
  Result<std::string> addr = querySelfAddress(
      *conn, [](const std::string& f) { return TakenAs(f); }, 200ms);
  ASSERT_FALSE(addr);
  EXPECT_EQ(addr.error().message(), "selfAddress recv: no answer within 200 ms");
  // After the query's timeout the connection is given up, so the loop ends with that reason and
  // reports no error.
  EXPECT_EQ(env.Run(*conn), "nym-client connection closed: connection given up after a timeout");
  EXPECT_THAT(env.rec->Errors(), IsEmpty());
}

TEST(QuerySelfAddressOverWS, OtherFrameIsADecodeFailure) {
  TestWsServer server([](Stream& ws) {
    readText(ws);
    // The expected failure quotes its length (30) and its first byte (0x00).
    send(ws, std::string(30, '\0'));
    drain(ws);
  });
  auto conn = dial(server);
  ASSERT_TRUE(conn);
  Result<std::string> addr =
      querySelfAddress(*conn, [](const std::string& f) { return TakenAs(f); });
  ASSERT_FALSE(addr);
  EXPECT_EQ(addr.error().message(),
            "selfAddress decode: not a self-address response (30 bytes, tag 0x00)");
}

TEST(ReceiveLoopOverWS, OversizedMessageSkippedAndTheNextReceived) {
  TestWsServer server([](Stream& ws) {
    // 33554432 + 1048576 = 34603008 bytes, the size quoted in the error below.
    send(ws, std::string(kMaxMessageSize + (1 << 20), 'x'));
    send(ws, "\x05next");
    ws.close(boost::beast::websocket::close_code::normal);
  });
  LoopEnv env;
  auto conn = dial(server);
  ASSERT_TRUE(conn);
  EXPECT_THAT(env.Run(*conn), ::testing::StartsWith("nym-client connection closed: "));
  EXPECT_THAT(
      env.rec->Errors(),
      ElementsAre("ws recv: message of 34603008 bytes exceeds the limit of 33554432 bytes"));
  // The message after the oversized one is still read and logged at debug with its lead byte.
  EXPECT_THAT(env.rec->Logs(), ElementsAre("[debug] frame: 5 bytes, lead=0x05: \"\\x05next\""));
}

}  // namespace
}  // namespace quorvel::reader::testing
