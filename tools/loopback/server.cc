// SPDX-License-Identifier: GPL-3.0-or-later
#include "loopback/server.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <openssl/rand.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <deque>
#include <memory>
#include <optional>
#include <set>
#include <utility>

#include <fmt/format.h>
#include <boost/asio.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include "common/base64.h"
#include "nym/address.h"
#include "nym/protocol.h"

namespace quorvel::loopback {
namespace {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
namespace websocket = beast::websocket;
using tcp = net::ip::tcp;

// Limits of nym-client's WebSocket interface.
constexpr std::size_t kMaxIncomingMessage = 64u << 20;
// nym-client hands a message over as soon as it arrives. The stand-in is
// woken by the mailbox itself (inotify) once the mailbox exists, and looks
// at it on this interval as well, for a mailbox made later.
constexpr auto kPollInterval = std::chrono::milliseconds(50);

// Error kinds of the error response.
constexpr std::uint8_t kErrEmptyRequest = 0x01;
// answer sends kErrOther for request tags 0x00 to 0x05 other than the self-address request, and
// kErrUnknownRequest for higher tags.
constexpr std::uint8_t kErrUnknownRequest = 0x03;
constexpr std::uint8_t kErrMalformedRequest = 0x04;
constexpr std::uint8_t kErrOther = 0xff;

void logLine(std::string_view text) {
  std::string line = fmt::format("quorvel-loopback-client: {}\n", text);
  std::fwrite(line.data(), 1, line.size(), stderr);
}

// Big-endian, most significant byte first: 300 becomes 00 00 00 00 00 00 01 2c.
void appendU64(std::string& out, std::uint64_t v) {
  for (int shift = 56; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xff);
}

// Layout is the response tag, the kind byte, an eight-byte big-endian length, then the text. For
// example, "empty request" gives 2 + 8 + 13 = 23 bytes.
std::string errorResponse(std::uint8_t kind, std::string_view text) {
  std::string out{static_cast<char>(nym::RespError), static_cast<char>(kind)};
  appendU64(out, text.size());
  out += text;
  return out;
}

// Each call draws new random bytes, so each delivered frame gets a tag of its own.
std::string senderTag() {
  std::string tag(nym::senderTagSize, '\0');
  RAND_bytes(reinterpret_cast<unsigned char*>(tag.data()), static_cast<int>(tag.size()));
  return tag;
}

// text, fragment and stall choose how pump writes the frame. entry is set only for mailbox
// messages, which onWritten removes; answers leave it empty.
struct Outgoing {
  std::string data;
  bool text = false;
  bool fragment = false;
  bool stall = false;
  std::optional<mailbox::Entry> entry;  // leaves the mailbox once written
};

// The frame that carries one mailbox entry.
Outgoing frameFor(const mailbox::Entry& entry, std::string payload, const Settings& settings) {
  Outgoing out;
  out.entry = entry;
  if (entry.kind == mailbox::Kind::kRawFrame) {
    // In the JSON form every frame is text, bytes unchecked.
    out.text = settings.json;
    out.data = std::move(payload);
    return out;
  }
  out.fragment = settings.fragmentBytes > 0;
  out.stall = settings.stallBytes > 0;
  if (settings.json) {
    out.text = true;
    out.data = fmt::format(R"({{"type":"received","message":"{}")", base64::Encode(payload));
    if (settings.senderTag) {
      out.data += fmt::format(R"(,"senderTag":"{}")", nym::encodeBase58(senderTag()));
    }
    out.data += "}";
    return out;
  }
  // The second byte says whether sender-tag bytes follow before the length.
  out.data = {static_cast<char>(nym::RespReceived), settings.senderTag ? '\x01' : '\x00'};
  if (settings.senderTag) out.data += senderTag();
  appendU64(out.data, payload.size());
  out.data += payload;
  return out;
}

class Listener;

// One WebSocket client. Everything runs on the single I/O thread.
class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(tcp::socket socket, Listener& listener);
  void Start();

 private:
  void onHandshake(beast::error_code ec);
  void readRequest();
  void onRequest(beast::error_code ec);
  Outgoing answer(const std::string& request, bool text) const;
  std::optional<Outgoing> nextOutgoing();
  std::optional<Outgoing> load(const mailbox::Entry& entry);
  void pump();
  void writeFragment(std::size_t offset);
  void writeStalled();
  void onWritten(beast::error_code ec);
  void poll();
  void watch();
  void awaitChange();
  void finish();

  websocket::stream<beast::tcp_stream> ws_;
  Listener& listener_;
  net::steady_timer pollTimer_;
  net::posix::stream_descriptor changes_;  // inotify on the mailbox, once open
  std::array<char, 4096> changeBuffer_{};
  beast::flat_buffer buffer_;
  std::deque<mailbox::Entry> backlog_;  // waiting when the client connected
  std::deque<Outgoing> responses_;
  // Holds entries that could not be read or removed. load skips them for the rest of this session,
  // so a bad entry is not retried and logged on every poll.
  std::set<std::string> unremovable_;
  // Async writes point into its data, so it is replaced only after writing_ has been cleared.
  Outgoing current_;
  std::uint64_t delivered_ = 0;
  // writing_ keeps one write in flight at a time. closing_ stops new answers and frames once a
  // close has begun. done_ makes finish run once and stops the timer and the watch from
  // rescheduling.
  bool writing_ = false;
  bool closing_ = false;
  bool done_ = false;
};

// busy_ admits one session at a time and is cleared through SessionEnded when that session
// finishes.
class Listener {
 public:
  Listener(tcp::acceptor acceptor, Inbox& inbox, const std::string& recipient, Settings settings)
      : acceptor_(std::move(acceptor)),
        retryTimer_(acceptor_.get_executor()),
        inbox_(inbox),
        selfAddress_(std::string(1, static_cast<char>(nym::RespSelfAddress)) + recipient),
        settings_(std::move(settings)) {}

  void Accept() {
    // On success it accepts the next connection at once. On error it waits kPollInterval before
    // trying again, so a lasting error does not spin the I/O thread.
    acceptor_.async_accept([this](beast::error_code ec, tcp::socket socket) {
      if (!ec) {
        onAccept(std::move(socket));
        return Accept();
      }
      // Out of descriptors, for instance: try again a little later.
      logLine(fmt::format("accept: {}", ec.message()));
      retryTimer_.expires_after(kPollInterval);
      retryTimer_.async_wait([this](beast::error_code) { Accept(); });
    });
  }
  void SessionEnded() { busy_ = false; }

  Inbox& inbox() { return inbox_; }
  const std::string& selfAddress() const { return selfAddress_; }
  const Settings& settings() const { return settings_; }

 private:
  void onAccept(tcp::socket socket) {
    if (busy_) {
      // One client at a time, as nym-client: turned away before the handshake.
      beast::error_code ignored;
      socket.shutdown(tcp::socket::shutdown_both, ignored);
      socket.close(ignored);
      return;
    }
    busy_ = true;
    // The session keeps itself alive through the shared_from_this copies held by its pending
    // handlers.
    std::make_shared<Session>(std::move(socket), *this)->Start();
  }

  tcp::acceptor acceptor_;
  net::steady_timer retryTimer_;
  Inbox& inbox_;
  const std::string selfAddress_;
  const Settings settings_;
  bool busy_ = false;
};

Session::Session(tcp::socket socket, Listener& listener)
    : ws_(std::move(socket)),
      listener_(listener),
      pollTimer_(ws_.get_executor()),
      changes_(ws_.get_executor()) {}

// The 30-second limit covers the handshake only. With auto_fragment off, a message goes out as one
// WebSocket frame unless writeFragment splits it.
void Session::Start() {
  // A reader may stay silent for the whole run: no idle timeout.
  ws_.set_option(websocket::stream_base::timeout{std::chrono::seconds(30),
                                                 websocket::stream_base::none(), false});
  ws_.set_option(websocket::stream_base::decorator([](websocket::response_type& res) {
    res.set(http::field::server, "quorvel-loopback-client");
  }));
  ws_.read_message_max(kMaxIncomingMessage);
  ws_.auto_fragment(false);
  ws_.async_accept([self = shared_from_this()](beast::error_code ec) { self->onHandshake(ec); });
}

// The backlog is a snapshot taken at connect, so waiting messages go out before any request is
// answered. A failed handshake ends the session and frees the listener.
void Session::onHandshake(beast::error_code ec) {
  if (ec) return finish();
  std::vector<mailbox::Entry> waiting = listener_.inbox().List();
  backlog_.assign(waiting.begin(), waiting.end());
  pump();
  readRequest();
  watch();
  poll();
}

void Session::readRequest() {
  ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
    self->onRequest(ec);
  });
}

void Session::onRequest(beast::error_code ec) {
  if (ec) return finish();
  std::string request = beast::buffers_to_string(buffer_.data());
  buffer_.consume(buffer_.size());
  // Once a close has begun, requests are still read but are no longer answered.
  if (!closing_) responses_.push_back(answer(request, ws_.got_text()));
  pump();
  readRequest();
}

// Text requests get a JSON error. For binary ones, a lone self-address tag returns the prebuilt
// frame, and that tag with extra bytes counts as malformed. For example, a request starting 0x07
// yields "unknown request tag 0x07".
Outgoing Session::answer(const std::string& request, bool text) const {
  Outgoing out;
  if (text) {
    out.text = true;
    out.data = R"({"type":"error","message":"the loopback client answers binary requests only"})";
    return out;
  }
  if (request.empty()) {
    out.data = errorResponse(kErrEmptyRequest, "empty request");
  } else if (nym::safeTag(request) == nym::ReqSelfAddress) {
    out.data = request.size() == 1
                   ? listener_.selfAddress()
                   : errorResponse(kErrMalformedRequest, "malformed self address request");
  } else if (static_cast<unsigned char>(request[0]) <= 0x05) {
    out.data = errorResponse(kErrOther, "the loopback client sends nothing: use quorvel-send");
  } else {
    out.data = errorResponse(
        kErrUnknownRequest,
        fmt::format("unknown request tag 0x{:02x}", static_cast<unsigned char>(request[0])));
  }
  return out;
}

// A read failure is logged once, and the entry is then skipped for this session.
std::optional<Outgoing> Session::load(const mailbox::Entry& entry) {
  if (unremovable_.contains(entry.name)) return std::nullopt;
  auto payload = listener_.inbox().Read(entry);
  if (!payload) {
    logLine(payload.error().message());
    unremovable_.insert(entry.name);
    return std::nullopt;
  }
  return frameFor(entry, std::move(*payload), listener_.settings());
}

std::optional<Outgoing> Session::nextOutgoing() {
  // Messages that waited for this client go first, then answers, then
  // messages that arrive from now on.
  while (!backlog_.empty()) {
    mailbox::Entry entry = std::move(backlog_.front());
    backlog_.pop_front();
    if (auto out = load(entry)) return out;
  }
  if (!responses_.empty()) {
    Outgoing out = std::move(responses_.front());
    responses_.pop_front();
    return out;
  }
  // The mailbox is listed again on each call. Sent entries are removed before the next pump, so
  // the first readable entry is the next one not yet delivered.
  for (const mailbox::Entry& entry : listener_.inbox().List()) {
    if (auto out = load(entry)) return out;
  }
  return std::nullopt;
}

// Starts at most one write. Its completion reaches onWritten, which calls pump again, so frames go
// out one after another.
void Session::pump() {
  if (writing_ || closing_ || done_) return;
  std::optional<Outgoing> next = nextOutgoing();
  if (!next) return;
  writing_ = true;
  current_ = std::move(*next);
  ws_.text(current_.text);
  if (current_.stall) return writeStalled();
  if (current_.fragment) return writeFragment(0);
  ws_.async_write(
      net::buffer(current_.data),
      [self = shared_from_this()](beast::error_code ec, std::size_t) { self->onWritten(ec); });
}

void Session::writeFragment(std::size_t offset) {
  std::size_t size = current_.data.size();
  // A 10-byte frame with fragmentBytes 4 goes out as 4, 4 and 2 bytes, the last with fin set.
  std::size_t n = std::min(listener_.settings().fragmentBytes, size - offset);
  bool fin = offset + n == size;
  ws_.async_write_some(
      fin, net::buffer(current_.data.data() + offset, n),
      [self = shared_from_this(), next = offset + n, fin](beast::error_code ec, std::size_t) {
        if (ec || fin) return self->onWritten(ec);
        self->writeFragment(next);
      });
}

void Session::writeStalled() {
  // The frame stays unfinished and `writing_` stays set, so nothing else is
  // sent on this connection and the entry stays in the mailbox.
  std::size_t n = std::min(listener_.settings().stallBytes, current_.data.size() - 1);
  ws_.async_write_some(false, net::buffer(current_.data.data(), n),
                       [self = shared_from_this()](beast::error_code ec, std::size_t) {
                         if (ec) return self->finish();
                         // The mark file is created empty once the partial frame has been written.
                         const std::string& mark = self->listener_.settings().stalledMark;
                         if (mark.empty()) return;
                         if (std::FILE* f = std::fopen(mark.c_str(), "w")) {
                           std::fclose(f);
                         } else {
                           logLine(fmt::format("cannot create {}", mark));
                         }
                       });
}

// Removal follows a successful write only. A failed removal marks the entry so this session does
// not send it again.
void Session::onWritten(beast::error_code ec) {
  writing_ = false;
  if (ec) return finish();  // the entry stays for the next client
  if (current_.entry) {
    if (auto removed = listener_.inbox().Remove(*current_.entry); !removed) {
      logLine(removed.error().message());
      unremovable_.insert(current_.entry->name);
    }
    std::uint64_t closeAfter = listener_.settings().closeAfter;
    // delivered_ counts mailbox messages, not answers: with closeAfter 2, a normal close starts
    // after the second message.
    if (closeAfter > 0 && ++delivered_ >= closeAfter) {
      closing_ = true;
      ws_.async_close(websocket::close_code::normal,
                      [self = shared_from_this()](beast::error_code) { self->finish(); });
      return;
    }
  } else if (listener_.settings().dropAfterAnswer) {
    closing_ = true;
    return finish();
  }
  pump();
}

// Each tick pumps, which lists the mailbox, and retries watch, because the mailbox may appear
// after the client connected.
void Session::poll() {
  pollTimer_.expires_after(kPollInterval);
  pollTimer_.async_wait([self = shared_from_this()](beast::error_code ec) {
    if (ec || self->done_) return;
    self->pump();
    self->watch();
    self->poll();
  });
}

// Senders rename each message into place: a rename into the mailbox wakes
// the session at once. Without inotify the poll alone delivers.
void Session::watch() {
  // One watch per session, set only once the Inbox has opened the mailbox and knows its path. Any
  // inotify failure leaves delivery to the poll.
  if (changes_.is_open() || done_) return;
  const std::string dir = listener_.inbox().Path();
  if (dir.empty()) return;
  int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd < 0) return;
  if (::inotify_add_watch(fd, dir.c_str(), IN_MOVED_TO) < 0) {
    ::close(fd);
    return;
  }
  changes_.assign(fd);
  awaitChange();
}

void Session::awaitChange() {
  // The event bytes are ignored; any event just triggers a pump, which lists the mailbox itself.
  changes_.async_read_some(net::buffer(changeBuffer_),
                           [self = shared_from_this()](beast::error_code ec, std::size_t) {
                             if (ec || self->done_) return;
                             self->pump();
                             self->awaitChange();
                           });
}

// Closing the descriptor and socket makes pending handlers complete with errors and drop their
// references. Then the listener is freed for the next client.
void Session::finish() {
  if (done_) return;
  done_ = true;
  pollTimer_.cancel();
  beast::error_code closed;
  changes_.close(closed);
  beast::error_code ignored;
  beast::get_lowest_layer(ws_).socket().shutdown(tcp::socket::shutdown_both, ignored);
  beast::get_lowest_layer(ws_).socket().close(ignored);
  listener_.SessionEnded();
}

}  // namespace

Status Serve(Inbox& inbox, const std::string& recipient, std::uint16_t port,
             const Settings& settings) {
  // One thread runs the listener and every session, so their shared state needs no lock.
  net::io_context ioc(1);
  tcp::endpoint endpoint(net::ip::make_address_v4("127.0.0.1"), port);
  tcp::acceptor acceptor(ioc);
  beast::error_code ec;
  acceptor.open(endpoint.protocol(), ec);
  // reuse_address lets the port be bound again while connections from an earlier run linger in
  // TIME_WAIT.
  if (!ec) acceptor.set_option(net::socket_base::reuse_address(true), ec);
  if (!ec) acceptor.bind(endpoint, ec);
  if (!ec) acceptor.listen(net::socket_base::max_listen_connections, ec);
  if (ec) return Fail(fmt::format("bind error on 127.0.0.1:{}: {}", port, ec.message()));

  Listener listener(std::move(acceptor), inbox, recipient, settings);
  listener.Accept();
  // Accept always queues another accept, so run does not run out of work.
  ioc.run();
  return {};
}

}  // namespace quorvel::loopback
