// SPDX-License-Identifier: GPL-3.0-or-later
// The loopback client as a process: its identity, its command lines, and
// the WebSocket service that the reader talks to.
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <thread>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/base64.h"
#include "common/fs.h"
#include "mailbox/mailbox.h"
#include "mailbox/recipient_text.h"
#include "process_helpers.h"
#include "ws_client.h"

namespace quorvel::e2e {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;

// The loopback client binary, named by a build macro.
const std::string kLoopback = QUORVEL_LOOPBACK_CLIENT;
constexpr auto kStartTimeout = milliseconds(20000);

// Eight bytes, most significant first: u64be(7) gives seven zero bytes, then 0x07.
std::string u64be(std::uint64_t v) {
  std::string out;
  for (int shift = 56; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xff);
  return out;
}

// A delivered message in the binary form: bytes 0x01 0x00, the payload length as u64be, then the
// payload. "one" gives 2 + 8 + 3 = 13 bytes.
std::string receivedFrame(const std::string& payload) {
  return std::string("\x01\x00", 2) + u64be(payload.size()) + payload;
}

// One loopback client with its home, mailbox and port in a scratch directory.
class Loopback : public ::testing::Test {
 protected:
  // env_ reaches only the child processes started with it. HOME and XDG_RUNTIME_DIR point into the
  // scratch directory, and NYM_HOME_DIR and every QUORVEL_LOOPBACK_ setting are removed, so each
  // test starts from the client's defaults.
  Loopback() {
    env_.Set("HOME", home_).Set("XDG_RUNTIME_DIR", runtime_).Unset("NYM_HOME_DIR");
    for (const char* name :
         {"QUORVEL_LOOPBACK_PORT_DELAY_MS", "QUORVEL_LOOPBACK_FORM", "QUORVEL_LOOPBACK_SENDER_TAG",
          "QUORVEL_LOOPBACK_FRAGMENT_BYTES", "QUORVEL_LOOPBACK_CLOSE_AFTER"}) {
      env_.Unset(name);
    }
  }

  // Returns the child's exit status, with its output in out and err when given.
  int Init(std::string* out = nullptr, std::string* err = nullptr) {
    return RunToEnd({kLoopback, "init", "--id", "inbox", "--gateway", "ignored"}, env_, out, err);
  }

  // Initialises the identity and returns its 96 address bytes.
  std::string InitIdentity() {
    std::string out;
    EXPECT_EQ(Init(&out), 0) << out;
    std::size_t at = out.find("address: ");
    if (at == std::string::npos) return "";
    // 9 is the length of "address: "; without a newline after it, npos makes substr take the rest.
    std::string text = out.substr(at + 9, out.find('\n', at) - at - 9);
    auto bytes = mailbox::ParseRecipient(text);
    EXPECT_TRUE(bytes) << text;
    return bytes.value_or("");
  }

  // Each call replaces run_, so the previous Process object is destroyed first. The run's output
  // goes to run.out and run.err in the scratch directory.
  void StartRun() {
    run_ = std::make_unique<Process>(
        std::vector<std::string>{kLoopback, "--no-banner", "run", "--id", "inbox", "--port",
                                 std::to_string(port_), "--fastmode"},
        env_, scratch_.Sub("run.out"), scratch_.Sub("run.err"));
  }

  // Retries up to kStartTimeout; on failure the run's stderr is shown.
  std::unique_ptr<WsClient> Connect() {
    auto c = WsClient::Connect(port_, kStartTimeout);
    EXPECT_TRUE(c) << "no connection; stderr: " << ReadText(scratch_.Sub("run.err"));
    return c;
  }

  // Mailbox::Open reads XDG_RUNTIME_DIR from this process, so it is swapped to the test's runtime
  // directory just for the open.
  mailbox::Mailbox Box(const std::string& recipient) {
    // The mailbox follows XDG_RUNTIME_DIR, here the test's own.
    std::string old = std::getenv("XDG_RUNTIME_DIR") ? std::getenv("XDG_RUNTIME_DIR") : "";
    // NOLINTBEGIN(concurrency-mt-unsafe): on the test's own thread, before what it tests starts any
    ::setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
    auto box = mailbox::Mailbox::Open(mailbox::IdentityText(recipient));
    ::setenv("XDG_RUNTIME_DIR", old.c_str(), 1);
    // NOLINTEND(concurrency-mt-unsafe)
    EXPECT_TRUE(box) << box.error().message();
    return std::move(*box);
  }

  std::string Post(const std::string& recipient, const std::string& payload,
                   mailbox::Kind kind = mailbox::Kind::kMessage) {
    // Posts as a sender would, straight into the mailbox; returns the entry's name, or "" when
    // posting failed.
    auto entry = Box(recipient).Post(payload, kind);
    EXPECT_TRUE(entry);
    return entry ? entry->name : "";
  }

  // Request 0x03 asks for the client's own address; the answer is 0x02 followed by the 96 address
  // bytes. On a failed read it returns the error text instead.
  std::string SelfAddress(WsClient& c) {
    EXPECT_TRUE(c.Write("\x03"));
    auto r = c.Read();
    return r.message ? r.message->data : r.error;
  }

  // Members are initialised in declaration order, so scratch_ exists before home_ and runtime_ are
  // made inside it.
  ScratchDir scratch_;
  std::string home_ = scratch_.Sub("home", true);
  std::string runtime_ = scratch_.Sub("run", true);
  Env env_;
  // A free port taken at construction; DeliveryForms replaces it per run.
  std::uint16_t port_ = FreePort();
  std::unique_ptr<Process> run_;
};

// Maps each file's path relative to dir to "mode:contents", recursing into directories. lstat
// keeps links from being followed.
std::map<std::string, std::string> snapshot(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const std::string& name : ListDir(dir)) {
    std::string p = fmt::format("{}/{}", dir, name);
    struct stat st {};
    ::lstat(p.c_str(), &st);
    if (S_ISDIR(st.st_mode)) {
      for (auto& [k, v] : snapshot(p)) files[fmt::format("{}/{}", name, k)] = v;
    } else {
      // Octal bits, so mode 0600 gives "600:".
      files[name] = fmt::format("{:o}:", st.st_mode & 07777) + ReadText(p);
    }
  }
  return files;
}

// Parses a PEM private or public key and returns its raw public key, or "" on any failure. The BIO
// is freed once parsed; EVP_PKEY_free accepts null.
std::string rawPublicKey(const std::string& pemFile, bool isPrivate) {
  std::string pem = ReadText(pemFile);
  BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  EVP_PKEY* key = isPrivate ? PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr)
                            : PEM_read_bio_PUBKEY(bio, nullptr, nullptr, nullptr);
  BIO_free(bio);
  // 32 bytes is the raw public key size of both Ed25519 and X25519.
  std::string raw(32, '\0');
  std::size_t len = raw.size();
  if (key == nullptr ||
      EVP_PKEY_get_raw_public_key(key, reinterpret_cast<unsigned char*>(raw.data()), &len) != 1) {
    raw.clear();
  }
  EVP_PKEY_free(key);
  return raw;
}

TEST_F(Loopback, InitMakesOnePersistentIdentityOfRealKeys) {
  std::string recipient = InitIdentity();
  // Three 32-byte keys, checked one by one below.
  ASSERT_EQ(recipient.size(), 96u);
  std::string dir = home_ + "/.nym/clients/inbox";
  auto before = snapshot(dir);
  EXPECT_EQ(before.count("config/config.toml"), 1u);
  // Every file of the identity has mode 0600.
  for (const auto& [name, content] : before) EXPECT_EQ(content.substr(0, 4), "600:") << name;

  std::string err;
  // A second init fails with status 1 and leaves every file as it was.
  EXPECT_EQ(Init(nullptr, &err), 1);
  EXPECT_THAT(err, HasSubstr("was already initialised before"));
  EXPECT_EQ(snapshot(dir), before);
  EXPECT_THAT(ListDir(home_ + "/.nym/clients"), ::testing::ElementsAre("inbox"));

  // Identity and gateway are Ed25519 keys, encryption an X25519 key.
  EXPECT_EQ(recipient.substr(0, 32), rawPublicKey(dir + "/data/private_identity.pem", true));
  EXPECT_EQ(recipient.substr(32, 32), rawPublicKey(dir + "/data/private_encryption.pem", true));
  EXPECT_EQ(recipient.substr(64, 32), rawPublicKey(dir + "/data/gateway_identity.pem", false));

  StartRun();
  auto c = Connect();
  ASSERT_TRUE(c);
  EXPECT_EQ(SelfAddress(*c), "\x02" + recipient);
}

TEST_F(Loopback, NymHomeDirComesBeforeHome) {
  std::string nymHome = scratch_.Sub("nym-home", true);
  env_.Set("NYM_HOME_DIR", nymHome);
  InitIdentity();
  EXPECT_THAT(ListDir(nymHome + "/.nym/clients"), ::testing::ElementsAre("inbox"));
  EXPECT_THAT(ListDir(home_), IsEmpty());
}

TEST_F(Loopback, RunFailures) {
  std::string err;
  EXPECT_EQ(RunToEnd({kLoopback, "run", "--id", "inbox", "--port", std::to_string(port_)}, env_,
                     nullptr, &err),
            1);
  EXPECT_THAT(err, HasSubstr("has not been initialised"));

  InitIdentity();
  // The port is taken.
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(port_);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(::listen(fd, 1), 0);
  EXPECT_EQ(RunToEnd({kLoopback, "run", "--id", "inbox", "--port", std::to_string(port_)}, env_,
                     nullptr, &err),
            1);
  EXPECT_THAT(err, HasSubstr("bind error"));
  ::close(fd);

  // Someone else could write into the mailbox: refused.
  std::string root = runtime_ + "/quorvel-loopback-" + std::to_string(::geteuid());
  ::mkdir(root.c_str(), 0700);  // the run above may have made it
  // World-writable: the run must refuse it.
  ASSERT_EQ(::chmod(root.c_str(), 0777), 0);
  EXPECT_EQ(RunToEnd({kLoopback, "run", "--id", "inbox", "--port", std::to_string(port_)}, env_,
                     nullptr, &err),
            1);
  EXPECT_THAT(err, HasSubstr("writable by others"));
}

TEST_F(Loopback, OneClientAtATime) {
  InitIdentity();
  StartRun();
  auto first = Connect();
  ASSERT_TRUE(first);
  // Only a sender makes the mailbox: running leaves no trace in the shared
  // directory.
  EXPECT_THAT(ListDir(runtime_), IsEmpty());
  std::unique_ptr<WsClient> second;
  // TryConnect returns "" on success and an error text otherwise; a second client is refused while
  // the first is open.
  EXPECT_NE(WsClient::TryConnect(port_, &second), "");
  first->Close();
  auto third = Connect();
  ASSERT_TRUE(third);
  EXPECT_EQ(SelfAddress(*third)[0], '\x02');
}

TEST_F(Loopback, WaitingMessagesComeFirstThenInArrivalOrder) {
  std::string recipient = InitIdentity();
  Post(recipient, "one");
  Post(recipient, "two");
  StartRun();
  auto c = Connect();
  ASSERT_TRUE(c);
  // Asking for the address after connecting: the waiting messages arrive before the answer.
  ASSERT_TRUE(c->Write("\x03"));
  // Kept while no client was there, sent before the answer.
  for (const char* want : {"one", "two"}) {
    auto r = c->Read();
    ASSERT_TRUE(r.message) << r.error;
    EXPECT_FALSE(r.message->text);
    EXPECT_EQ(r.message->data, receivedFrame(want));
  }
  auto answer = c->Read();
  ASSERT_TRUE(answer.message) << answer.error;
  EXPECT_EQ(answer.message->data, "\x02" + recipient);

  Post(recipient, "three");
  // An empty payload is still delivered, with length 0.
  Post(recipient, std::string());
  for (const std::string& want : {std::string("three"), std::string()}) {
    auto r = c->Read();
    ASSERT_TRUE(r.message) << r.error;
    EXPECT_EQ(r.message->data, receivedFrame(want));
  }
  // Each message leaves the mailbox once written.
  std::string dir = Box(recipient).Path();
  // Polls up to 30 seconds for the client to remove the delivered entries.
  for (int i = 0; i < 1500 && !ListDir(dir).empty(); ++i)
    std::this_thread::sleep_for(milliseconds(20));
  EXPECT_THAT(ListDir(dir), IsEmpty());
}

TEST_F(Loopback, OtherRequestsGetErrorResponses) {
  InitIdentity();
  StartRun();
  auto c = Connect();
  ASSERT_TRUE(c);
  // A known request with a stray byte gets an error answer starting 0x00 0x04; the unknown byte
  // 0x7f gets one starting 0x00 0x03.
  ASSERT_TRUE(c->Write(std::string("\x03\x00", 2)));
  auto r = c->Read();
  ASSERT_TRUE(r.message) << r.error;
  EXPECT_EQ(r.message->data.substr(0, 2), std::string("\x00\x04", 2));
  ASSERT_TRUE(c->Write("\x7f"));
  r = c->Read();
  ASSERT_TRUE(r.message) << r.error;
  EXPECT_EQ(r.message->data.substr(0, 2), std::string("\x00\x03", 2));
  EXPECT_EQ(SelfAddress(*c)[0], '\x02');  // still serving
}

TEST_F(Loopback, DeliveryForms) {
  struct Case {
    const char* form;
    const char* senderTag;
  };
  std::string recipient = InitIdentity();
  for (const Case& c : {Case{"binary", "1"}, Case{"json", "0"}, Case{"json", "1"}}) {
    SCOPED_TRACE(std::string(c.form) + " sender tag " + c.senderTag);
    // Set before StartRun, so the new process starts with them.
    env_.Set("QUORVEL_LOOPBACK_FORM", c.form).Set("QUORVEL_LOOPBACK_SENDER_TAG", c.senderTag);
    // Each run binds a port not used before in the test.
    port_ = FreePort();
    StartRun();
    // Posted before connecting, so the message waits in the mailbox.
    Post(recipient, "payload");
    auto client = Connect();
    ASSERT_TRUE(client);
    auto r = client->Read();
    ASSERT_TRUE(r.message) << r.error;
    const std::string& f = r.message->data;
    if (std::string_view(c.form) == "binary") {
      EXPECT_FALSE(r.message->text);
      // 2 header bytes, 16 further bytes, the 8-byte length, then the 7 payload bytes, so the
      // length starts at 2 + 16 = 18.
      ASSERT_EQ(f.size(), 2u + 16 + 8 + 7);
      EXPECT_EQ(f.substr(0, 2), "\x01\x01");
      EXPECT_EQ(f.substr(18), u64be(7) + "payload");
    } else {
      EXPECT_TRUE(r.message->text);
      // The JSON form carries the payload in base64. The sender tag field follows only when
      // enabled.
      std::string head = R"({"type":"received","message":")" + base64::Encode("payload") + "\"";
      EXPECT_EQ(f.substr(0, head.size()), head);
      if (std::string_view(c.senderTag) == "1") {
        EXPECT_THAT(f.substr(head.size()), ::testing::MatchesRegex(R"(,"senderTag":"\w+"\})"));
      } else {
        EXPECT_EQ(f.substr(head.size()), "}");
      }
    }
    client->Close();
    // Ends this run before the next case starts its own.
    run_.reset();
  }
}

TEST_F(Loopback, FragmentsAndRawFrames) {
  // The client sends in pieces of at most 1000 bytes.
  env_.Set("QUORVEL_LOOPBACK_FRAGMENT_BYTES", "1000");
  std::string recipient = InitIdentity();
  std::string big(4500, 'x');
  Post(recipient, big);
  std::string raw = "\xff not a frame the reader knows";
  Post(recipient, raw, mailbox::Kind::kRawFrame);
  StartRun();
  auto c = Connect();
  ASSERT_TRUE(c);
  auto r = c->Read();
  ASSERT_TRUE(r.message) << r.error;
  EXPECT_EQ(r.message->data, receivedFrame(big));
  // 4500 payload bytes plus 10 frame bytes need at least five pieces of 1000.
  EXPECT_GE(r.message->reads, 5);
  r = c->Read();
  ASSERT_TRUE(r.message) << r.error;
  EXPECT_EQ(r.message->data, raw);  // byte for byte, not framed, not split
  EXPECT_FALSE(r.message->text);
}

TEST_F(Loopback, ClosesAfterNMessagesAndKeepsTheRest) {
  // The client closes the connection after two deliveries; the third message stays in the mailbox
  // for the next connection.
  env_.Set("QUORVEL_LOOPBACK_CLOSE_AFTER", "2");
  std::string recipient = InitIdentity();
  for (const char* m : {"a", "b", "c"}) Post(recipient, m);
  StartRun();
  auto c = Connect();
  ASSERT_TRUE(c);
  EXPECT_EQ(c->Read().message.value_or(WsClient::Message{}).data, receivedFrame("a"));
  EXPECT_EQ(c->Read().message.value_or(WsClient::Message{}).data, receivedFrame("b"));
  EXPECT_EQ(c->Read().error, "closed");
  auto again = Connect();
  ASSERT_TRUE(again);
  EXPECT_EQ(again->Read().message.value_or(WsClient::Message{}).data, receivedFrame("c"));
}

TEST_F(Loopback, LatePort) {
  // The client waits 5 seconds before listening.
  env_.Set("QUORVEL_LOOPBACK_PORT_DELAY_MS", "5000");
  InitIdentity();
  StartRun();
  // "mailbox " in stderr marks the run as started, but not yet listening.
  ASSERT_TRUE(WaitForText(scratch_.Sub("run.err"), "mailbox ", kStartTimeout));
  std::unique_ptr<WsClient> early;
  // The port is not open yet, so connecting fails at once.
  EXPECT_THAT(WsClient::TryConnect(port_, &early), HasSubstr("connect: "));
  // Connect retries within kStartTimeout until the late port opens.
  EXPECT_TRUE(Connect());
}

}  // namespace
}  // namespace quorvel::e2e
