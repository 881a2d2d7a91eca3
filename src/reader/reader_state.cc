// SPDX-License-Identifier: GPL-3.0-or-later
#include "reader/reader_state.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <system_error>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <boost/json.hpp>

#include "common/path.h"
#include "common/unique_fd.h"
#include "nym/address.h"

namespace quorvel::reader {
namespace {

namespace json = boost::json;

// Size limits that invalidity enforces, so a state breaking them is neither written nor accepted
// on read.
constexpr std::size_t kMaxConfinementSize = 1024;
constexpr std::size_t kMaxPathSize = 4096;
constexpr std::string_view kProcLocks = "/proc/locks";

// One table serves both directions: parseState maps a name to its Link and linkName maps a Link to
// its name, so a name that is not listed fails to parse.
constexpr std::pair<ReaderState::Link, std::string_view> kLinkNames[] = {
    {ReaderState::Link::kStarting, "starting"},
    {ReaderState::Link::kConnected, "connected"},
    {ReaderState::Link::kReconnecting, "reconnecting"},
    {ReaderState::Link::kStopped, "stopped"},
};

// Exactly 64 lowercase hex digits; uppercase fails both when writing and when reading back.
bool isKeyHex(std::string_view s) {
  return s.size() == 64 && std::ranges::all_of(s, [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

// Only ASCII control characters and DEL count; bytes from 0x80 up pass, so UTF-8 text is accepted.
bool hasControl(std::string_view s) {
  return std::ranges::any_of(s, [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7f;
  });
}

// Why `s` would not read back; empty when it would.
std::string invalidity(const ReaderState& s) {
  // Both writeReaderState and parseState call this, so a state that was written passes the same
  // checks when it is read. An empty address or key is allowed, but an empty inbox is not.
  if (!s.address.empty() && !nym::IsAddressShape(s.address)) return "address is malformed";
  if (!s.publicKeyHex.empty() && !isKeyHex(s.publicKeyHex)) return "public key is malformed";
  if (s.startedUnix < 0 || s.lastArrivalUnix < 0) return "time is negative";
  if (s.holder <= 0) return "holder is missing";
  if (s.confinement.size() > kMaxConfinementSize || hasControl(s.confinement))
    return "confinement line is malformed";
  if (s.inbox.empty() || s.inbox.size() > kMaxPathSize || s.inbox.find('\0') != std::string::npos)
    return "inbox is malformed";
  return {};
}

Result<std::string> stringField(const json::object& o, std::string_view key) {
  const json::value* v = o.if_contains(key);
  if (v == nullptr || !v->is_string()) return Fail(fmt::format("{} is missing", key));
  return std::string(v->as_string());
}

Result<std::int64_t> intField(const json::object& o, std::string_view key) {
  const json::value* v = o.if_contains(key);
  // Only is_int64 is accepted: a value such as 5.0 parses as a double, and one above INT64_MAX
  // parses as unsigned, so both are refused.
  if (v == nullptr || !v->is_int64()) return Fail(fmt::format("{} is missing", key));
  return v->as_int64();
}

Result<ReaderState> parseState(std::string_view text) {
  std::error_code ec;
  // The error_code overload turns malformed JSON into a failure instead of an exception.
  json::value v = json::parse(text, ec);
  if (ec || !v.is_object()) return Fail("not a reader state");
  const json::object& o = v.as_object();
  ReaderState s;
  // Fields are looked up by name, so key order does not matter and extra keys are ignored. Each
  // listed key must be present with the right type.
  QV_ASSIGN_OR_RETURN(const std::string link, stringField(o, "link"));
  const auto* named =
      std::ranges::find_if(kLinkNames, [&](const auto& n) { return n.second == link; });
  if (named == std::end(kLinkNames)) return Fail("link is malformed");
  s.link = named->first;
  QV_ASSIGN_OR_RETURN(s.address, stringField(o, "address"));
  QV_ASSIGN_OR_RETURN(s.publicKeyHex, stringField(o, "public_key"));
  QV_ASSIGN_OR_RETURN(s.startedUnix, intField(o, "started"));
  QV_ASSIGN_OR_RETURN(s.lastArrivalUnix, intField(o, "last_arrival"));
  QV_ASSIGN_OR_RETURN(s.confinement, stringField(o, "confinement"));
  QV_ASSIGN_OR_RETURN(const std::int64_t holder, intField(o, "holder"));
  // The range is checked on the int64 before the narrowing cast, so 4294967297 fails instead of
  // wrapping to pid 1.
  if (holder <= 0 || holder > INT32_MAX) return Fail("holder is malformed");
  s.holder = static_cast<pid_t>(holder);
  QV_ASSIGN_OR_RETURN(s.inbox, stringField(o, "inbox"));
  if (std::string why = invalidity(s); !why.empty()) return Fail(std::move(why));
  return s;
}

// The key names match the ones parseState reads, so a state that passes invalidity reads back the
// same.
std::string formatState(const ReaderState& s) {
  json::object o;
  o["link"] = linkName(s.link);
  o["address"] = s.address;
  o["public_key"] = s.publicKeyHex;
  o["started"] = s.startedUnix;
  o["last_arrival"] = s.lastArrivalUnix;
  o["confinement"] = s.confinement;
  o["holder"] = static_cast<std::int64_t>(s.holder);
  o["inbox"] = s.inbox;
  return json::serialize(o) + "\n";
}

// The parts of `s` between the characters of `seps`, empty parts left out.
std::vector<std::string_view> fields(std::string_view s, std::string_view seps) {
  // Runs of separators yield no empty parts: fields("a::b", ":") gives {"a", "b"} and fields(":a",
  // ":") gives {"a"}, because a separator at position 0 is dropped without pushing anything.
  std::vector<std::string_view> out;
  while (!s.empty()) {
    const std::size_t end = s.find_first_of(seps);
    if (end != 0) out.push_back(s.substr(0, end));
    if (end == std::string_view::npos) break;
    s.remove_prefix(end + 1);
  }
  return out;
}

// The whole text must be a number: "12x", "" and values out of T's range all return false.
template <class T>
bool parseNumber(std::string_view text, T& out, int base = 10) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out, base);
  return ec == std::errc() && end == text.data() + text.size();
}

// The processes that hold an exclusive flock of the file `st` names, as
// /proc/locks lists them: "1: FLOCK  ADVISORY  WRITE 3527 fe:00:10955505 0
// EOF", the device's major and minor number in hex. A waiter's line
// ("1: -> FLOCK ...") is no holder.
Result<std::vector<pid_t>> flockHolders(const struct stat& st, Env& env) {
  QV_ASSIGN_OR_RETURN(const std::string locks, env.readFile(std::string(kProcLocks)));
  std::vector<pid_t> holders;
  for (std::string_view line : fields(locks, "\n")) {
    const std::vector<std::string_view> f = fields(line, " \t");
    // For the example line, f[1] is FLOCK, f[3] is WRITE, f[4] is 3527 and f[5] is fe:00:10955505.
    // A waiter line has "->" in f[1] and is skipped here.
    if (f.size() < 6 || f[1] != "FLOCK" || f[3] != "WRITE") continue;
    const std::vector<std::string_view> id = fields(f[5], ":");
    unsigned maj = 0, min = 0;
    ino_t ino = 0;
    pid_t pid = 0;
    // A line that does not parse is skipped rather than failing the whole read. The device numbers
    // are hex (fe is 254) and the inode is decimal.
    if (id.size() != 3 || !parseNumber(id[0], maj, 16) || !parseNumber(id[1], min, 16) ||
        !parseNumber(id[2], ino) || !parseNumber(f[4], pid))
      continue;
    if (maj == major(st.st_dev) && min == minor(st.st_dev) && ino == st.st_ino)
      holders.push_back(pid);
  }
  return holders;
}

Result<std::string> readBounded(const std::string& p, Env& env) {
  // O_NOFOLLOW refuses a symbolic link at the name. O_NONBLOCK keeps open from blocking on a FIFO,
  // which the S_ISREG check then rejects.
  QV_ASSIGN_OR_RETURN(const int opened, env.open(p, O_RDONLY | O_NOFOLLOW | O_NONBLOCK, 0));
  fs::UniqueFd fd(opened);
  QV_ASSIGN_OR_RETURN(const struct stat st, env.fstat(fd.get(), p));
  if (!S_ISREG(st.st_mode)) return Fail(fmt::format("{} is not a regular file", p));
  // The fstat size is only an early refusal; the read loop below still guards against a file that
  // grows after the check.
  if (st.st_size < 0 || static_cast<std::size_t>(st.st_size) > kMaxReaderStateSize)
    return Fail(fmt::format("{} is larger than {} bytes", p, kMaxReaderStateSize));
  // One byte more than allowed, so that a file that grew meanwhile shows.
  std::string text(kMaxReaderStateSize + 1, '\0');
  std::size_t got = 0;
  for (;;) {
    QV_ASSIGN_OR_RETURN(const std::size_t n, env.readAt(fd.get(), std::span(text).subspan(got),
                                                        static_cast<off_t>(got), p));
    if (n == 0) break;
    got += n;
    // Filling all kMaxReaderStateSize + 1 bytes proves the file is over the limit, whatever fstat
    // reported.
    if (got == text.size())
      return Fail(fmt::format("{} is larger than {} bytes", p, kMaxReaderStateSize));
  }
  text.resize(got);
  return text;
}

}  // namespace

// Any value missing from the table is named "stopped".
std::string_view linkName(ReaderState::Link link) {
  const auto* named =
      std::ranges::find_if(kLinkNames, [&](const auto& n) { return n.first == link; });
  return named == std::end(kLinkNames) ? "stopped" : named->second;
}

std::string readerStatePath(const std::string& keyFile) {
  // The state file sits in the key file's directory.
  return path::Join({path::Dir(keyFile), kReaderStateName});
}

Status writeReaderState(const std::string& keyFile, const ReaderState& state, Env& env) {
  const std::string p = readerStatePath(keyFile);
  // Validating first means no state that parseState would refuse ever lands on disk.
  if (std::string why = invalidity(state); !why.empty())
    return Fail(fmt::format("reader state {}: {}", p, why));
  // mkostemp makes the temporary 0600 and exclusively: a link planted under
  // its name is never followed; the rename replaces whatever entry has the
  // file's name, a link as a link.
  std::string tmp = path::Join({path::Dir(keyFile), fmt::format(".{}.XXXXXX", kReaderStateName)});
  QV_ASSIGN_OR_RETURN(const int fd, env.createTemp(tmp));
  Status s = env.writeAll(fd, formatState(state), tmp);
  if (s) s = env.sync(fd, tmp);
  // Close always runs so the descriptor is released, but its error counts only if the write and
  // sync both succeeded. Each later step runs only while all earlier ones have succeeded.
  Status closed = env.close(fd, tmp);
  if (s) s = std::move(closed);
  // The rename puts the complete file in place in one step, so a reader sees either the old state
  // or the new one, never a partial write.
  if (s) s = env.rename(tmp, p);
  if (!s) {
    (void)env.remove(tmp);
    return FailWrap("reader state", std::move(s).error());
  }
  // The name's durability matters little: a state lost with a crash is a
  // stale one anyway.
  (void)env.syncDir(path::Dir(keyFile));
  return {};
}

Result<std::optional<ReaderState>> readReaderState(const std::string& keyFile, Env& env) {
  const std::string p = readerStatePath(keyFile);
  Result<std::string> text = readBounded(p, env);
  if (!text) {
    // A missing file means there is no state, which is not an error; any other read failure is
    // reported.
    if (text.error().Is(std::errc::no_such_file_or_directory)) return std::nullopt;
    return FailWrap("reader state", std::move(text).error());
  }
  Result<ReaderState> state = parseState(*text);
  if (!state) return FailWrap(fmt::format("reader state {}", p), std::move(state).error());
  return std::optional<ReaderState>(std::move(*state));
}

// A state counts as live only while its holder pid holds an exclusive flock on the key directory.
// Otherwise the file is left on disk but reported as no state.
Result<std::optional<ReaderState>> readLiveReaderState(const std::string& keyFile, Env& env) {
  QV_ASSIGN_OR_RETURN(std::optional<ReaderState> state, readReaderState(keyFile, env));
  if (!state) return std::nullopt;
  const std::string keyDir = path::Dir(keyFile);
  QV_ASSIGN_OR_RETURN_WRAP(const struct stat dirSt, env.stat(keyDir), "reader state");
  QV_ASSIGN_OR_RETURN_WRAP(const std::vector<pid_t> holders, flockHolders(dirSt, env),
                           "reader state");
  if (std::ranges::find(holders, state->holder) == holders.end()) return std::nullopt;
  return state;
}

Status removeReaderState(const std::string& keyFile, Env& env) {
  Status removed = env.remove(readerStatePath(keyFile));
  // Removing a state that is already gone counts as success.
  if (!removed && !removed.error().Is(std::errc::no_such_file_or_directory)) return removed;
  return {};
}

Result<std::optional<pid_t>> directoryHolder(const std::string& dir, Env& env) {
  // An empty directory name means the current directory, and a directory that does not exist has
  // no holder.
  Result<struct stat> st = env.stat(dir.empty() ? std::string(".") : dir);
  if (!st) {
    if (st.error().Is(std::errc::no_such_file_or_directory)) return std::nullopt;
    return Fail(std::move(st).error());
  }
  QV_ASSIGN_OR_RETURN(const std::vector<pid_t> holders, flockHolders(*st, env));
  // The calling process is skipped, so its own lock is never reported; the first other holder
  // listed is returned.
  const pid_t self = ::getpid();
  for (const pid_t pid : holders) {
    if (pid != self) return std::optional<pid_t>(pid);
  }
  return std::nullopt;
}

Result<std::optional<pid_t>> receivingHolder(const Config& cfg, Env& env) {
  // Checks the key directory, then OutDir, then DataDir when it is set, and returns the first
  // holder found.
  std::vector<std::string> dirs = {path::Dir(cfg.KeyFile), cfg.OutDir};
  if (!cfg.DataDir.empty()) dirs.push_back(cfg.DataDir);
  for (const std::string& dir : dirs) {
    QV_ASSIGN_OR_RETURN(const std::optional<pid_t> holder, directoryHolder(dir, env));
    if (holder) return holder;
  }
  return std::nullopt;
}

bool someoneReceives(const Config& cfg, Env& env) {
  Result<std::optional<pid_t>> holder = receivingHolder(cfg, env);
  // An error while checking counts as nobody receiving.
  return holder && holder->has_value();
}

}  // namespace quorvel::reader
