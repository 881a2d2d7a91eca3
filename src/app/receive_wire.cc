// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/receive_wire.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <fmt/format.h>

#include "app/reader_options.h"
#include "common/flags.h"
#include "common/fs.h"
#include "reader/link/link_policy.h"

namespace quorvel::app::wire {
namespace {

// Appends `v` as four bytes, least significant first: 7 becomes 07 00 00 00, the order getU32
// reads back.
void putU32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xff);
}

// Each byte is cast to unsigned char before widening, so a byte such as 0xff adds 0xff and does
// not sign-extend over the higher bytes.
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
    // A read cut off by a signal is tried again, keeping the bytes already in `out`.
    if (n < 0 && errno == EINTR) continue;
    // A zero-byte read with nothing gathered is a clean end (0). A zero-byte read after some
    // bytes, or any other error, is -1.
    if (n <= 0) return got == 0 && n == 0 ? 0 : -1;
    got += static_cast<std::size_t>(n);
  }
  return 1;
}

}  // namespace

// Frames the message as body length, then body. The body is the kind byte and each field as a u32
// length followed by its bytes. For kLog (2) with the field "hi", the body is 02 02 00 00 00 68
// 69, seven bytes, so the frame starts 07 00 00 00.
Status Write(int fd, const Message& m) {
  std::string body(1, static_cast<char>(m.kind));
  for (const std::string& f : m.fields) {
    putU32(body, static_cast<std::uint32_t>(f.size()));
    body += f;
  }
  std::string out;
  // The length counts the kind byte, so a frame written here is never zero long.
  putU32(out, static_cast<std::uint32_t>(body.size()));
  out += body;
  return fs::WriteAll(fd, out, "receive side pipe");
}

Result<std::optional<Message>> Read(int fd) {
  char head[4];
  const int begun = readExactly(fd, head, sizeof head);
  // End of pipe before any header byte is the normal end, an empty optional, not an error.
  if (begun == 0) return std::optional<Message>();
  if (begun < 0) return Fail("receive side pipe: cut short");
  const std::uint32_t size = getU32(head);
  // The bound is checked before the body is allocated, so a header cannot make the reader reserve
  // more than kMaxMessage. A length of at least one guarantees body[0] exists for the kind.
  if (size == 0 || size > kMaxMessage) return Fail("receive side pipe: bad message length");
  std::string body(size, '\0');
  if (readExactly(fd, body.data(), size) != 1) return Fail("receive side pipe: cut short");
  Message m;
  // The kind byte is taken as it stands; no range check against Kind is made here.
  m.kind = static_cast<Kind>(static_cast<unsigned char>(body[0]));
  // Each field needs four length bytes, then that many bytes. The checks compare against the bytes
  // left, never `at + len`, so a huge length cannot overflow. For the seven-byte body above, the
  // field "hi" ends at 7 and the loop stops.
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

// Each setting is one "-name=value" argument. ParseSettings reads back those that only the receive
// side registers, and the reader's own options are read by RegisterReaderOptions. fmt writes bools
// as true/false.
std::vector<std::string> SettingsArgs(const reader::Config& cfg) {
  const reader::LinkLimits& l = cfg.Link;
  return {
      "-key=" + cfg.KeyFile,
      "-id=" + cfg.InboxID,
      fmt::format("-ws-port={}", cfg.WSPort),
      "-out=" + cfg.OutDir,
      "-data-dir=" + cfg.DataDir,
      fmt::format("-debug={}", cfg.Debug),
      fmt::format("-landlock-abi={}", cfg.LandlockAbiCap),
      fmt::format("-require-confinement={}", cfg.RequireConfinement),
      fmt::format("-confine-layers-off={}", cfg.ConfineLayersOff),
      fmt::format("-wait-if-held={}", cfg.WaitIfHeld),
      fmt::format("-link-limits=restarts={},window_ms={},pause_ms={},max_pause_ms={},steady_ms={},"
                  "distrust_ms={}",
                  l.maxRestarts, l.restartWindow.count(), l.firstPause.count(), l.maxPause.count(),
                  l.steadyAfter.count(), l.distrustLimit.count()),
  };
}

Result<reader::Config> ParseSettings(const std::vector<std::string>& args) {
  FlagSet flags("quorvel-reader --receive-side");
  ReaderOptions options;
  RegisterReaderOptions(flags, options);
  reader::Config& cfg = options.config;
  // Settings the front end takes from its environment or a test build
  // sets: no operator types them, so the entry's usage does not list them.
  std::int64_t abi = 0;
  std::int64_t layersOff = 0;
  std::string limits;
  flags.BoolVar(&cfg.Debug, "debug", false, "log every received frame");
  flags.Int64Var(&abi, "landlock-abi", 0, "the highest Landlock ABI to use; 0 for all",
                 {0, 1000, "not a Landlock ABI"});
  flags.Int64Var(&layersOff, "confine-layers-off", 0, "confinement layers a test turns off",
                 {0, 7, "not a set of confinement layers"});
  flags.StringVar(&limits, "link-limits", "", "limits for restoring the link to nym-client");
  flags.BoolVar(&cfg.WaitIfHeld, "wait-if-held", false,
                "wait for another reader's directories instead of failing");
  const ParseOutcome parsed = flags.Parse(args);
  // Parse reports no error message for -help, which is no setting here either.
  if (!parsed.parsed())
    return Fail(parsed.message.empty() ? "-help is no setting" : parsed.message);
  if (!flags.Args().empty()) return Fail("an argument that is no setting: " + flags.Args().front());
  cfg.LandlockAbiCap = static_cast<int>(abi);
  cfg.ConfineLayersOff = static_cast<int>(layersOff);
  // Without -link-limits, cfg.Link keeps what registration left in it.
  if (!limits.empty()) {
    QV_ASSIGN_OR_RETURN(cfg.Link, reader::parseLinkLimits(limits));
  }
  return cfg;
}

}  // namespace quorvel::app::wire
