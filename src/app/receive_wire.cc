// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/receive_wire.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

#include "common/fs.h"

namespace quorvel::app::wire {
namespace {

void putU32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xff);
}

std::uint32_t getU32(const char* p) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i)
    v |= static_cast<std::uint32_t>(static_cast<unsigned char>(p[i])) << (8 * i);
  return v;
}

// Reads exactly `size` bytes; 0 at a clean end before the first byte, -1
// on a failure or an end in the middle.
int readExactly(int fd, char* out, std::size_t size) {
  std::size_t got = 0;
  while (got < size) {
    ssize_t n = ::read(fd, out + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return got == 0 && n == 0 ? 0 : -1;
    got += static_cast<std::size_t>(n);
  }
  return 1;
}

Result<std::int64_t> number(const std::string& text) {
  std::int64_t v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size())
    return Fail("receive side: not a number in the settings");
  return v;
}

}  // namespace

Status Write(int fd, const Message& m) {
  std::string body(1, static_cast<char>(m.kind));
  for (const std::string& f : m.fields) {
    putU32(body, static_cast<std::uint32_t>(f.size()));
    body += f;
  }
  std::string out;
  putU32(out, static_cast<std::uint32_t>(body.size()));
  out += body;
  return fs::WriteAll(fd, out, "receive side pipe");
}

Result<std::optional<Message>> Read(int fd) {
  char head[4];
  const int begun = readExactly(fd, head, sizeof head);
  if (begun == 0) return std::optional<Message>();
  if (begun < 0) return Fail("receive side pipe: cut short");
  const std::uint32_t size = getU32(head);
  if (size == 0 || size > kMaxMessage) return Fail("receive side pipe: bad message length");
  std::string body(size, '\0');
  if (readExactly(fd, body.data(), size) != 1) return Fail("receive side pipe: cut short");
  Message m;
  m.kind = static_cast<Kind>(static_cast<unsigned char>(body[0]));
  for (std::size_t at = 1; at < body.size();) {
    if (body.size() - at < 4) return Fail("receive side pipe: bad field");
    const std::uint32_t len = getU32(body.data() + at);
    at += 4;
    if (len > body.size() - at) return Fail("receive side pipe: bad field");
    m.fields.emplace_back(body, at, len);
    at += len;
  }
  return std::optional<Message>(std::move(m));
}

Message FromConfig(const reader::Config& cfg) {
  const reader::LinkLimits& l = cfg.Link;
  return Message{Kind::kConfig,
                 {cfg.KeyFile, cfg.InboxID, std::to_string(cfg.WSPort), cfg.OutDir, cfg.DataDir,
                  cfg.Debug ? "1" : "0", std::to_string(cfg.LandlockAbiCap),
                  std::to_string(l.firstPause.count()), std::to_string(l.maxPause.count()),
                  std::to_string(l.maxRestarts), std::to_string(l.restartWindow.count()),
                  std::to_string(l.steadyAfter.count()), std::to_string(l.distrustLimit.count()),
                  cfg.RequireConfinement ? "1" : "0", std::to_string(cfg.ConfineLayersOff)}};
}

Result<reader::Config> ToConfig(const Message& m) {
  if (m.kind != Kind::kConfig || m.fields.size() != 15)
    return Fail("receive side: no settings from the front end");
  const auto& f = m.fields;
  reader::Config cfg;
  cfg.KeyFile = f[0];
  cfg.InboxID = f[1];
  QV_ASSIGN_OR_RETURN(cfg.WSPort, number(f[2]));
  cfg.OutDir = f[3];
  cfg.DataDir = f[4];
  cfg.Debug = f[5] == "1";
  QV_ASSIGN_OR_RETURN(std::int64_t cap, number(f[6]));
  cfg.LandlockAbiCap = static_cast<int>(cap);
  std::int64_t v[6];
  for (int i = 0; i < 6; ++i) {
    QV_ASSIGN_OR_RETURN(v[i], number(f[7 + i]));
  }
  using ms = std::chrono::milliseconds;
  cfg.Link = {ms(v[0]), ms(v[1]), static_cast<int>(v[2]), ms(v[3]), ms(v[4]), ms(v[5])};
  cfg.RequireConfinement = f[13] == "1";
  QV_ASSIGN_OR_RETURN(std::int64_t off, number(f[14]));
  cfg.ConfineLayersOff = static_cast<int>(off);
  return cfg;
}

std::vector<std::string> ErrorFields(const Error& err) {
  return {err.message(), err.quietMessage()};
}

Error ErrorFrom(const Message& m) {
  if (m.fields.size() < 2) return Error("receive side: an error without its text");
  Error err(m.fields[0]);
  if (m.fields[1] == m.fields[0]) return err;
  return std::move(err).WithQuietMessage(m.fields[1]);
}

}  // namespace quorvel::app::wire
