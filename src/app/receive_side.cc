// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/receive_side.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <utility>

#include <fmt/format.h>

#include "app/receive_wire.h"
#include "common/subprocess.h"
#include "reader/instance.h"
#include "reader/link/client_process.h"
#include "reader/receive_confinement.h"

namespace quorvel::app {
namespace {

using Fd = fs::UniqueFd;
using wire::Kind;

constexpr int kStopPollMs = 100;

// Runs this program again as a receive side, its events pipe and control
// pipe at kEventsFd and kControlFd, in a session of its own with /dev/null
// on 0-2: nothing else of the front end's (the terminal, the window's
// display connection, its files) reaches it, and the environment keeps
// only what the reader and nym-client need.
Result<pid_t> spawnReceiveSide(int eventsWrite, int controlRead) {
  proc::Spec spec;
  spec.path = "/proc/self/exe";
  spec.argv = {"quorvel-reader", std::string(kReceiveSideArg)};
  spec.env = reader::childBaseEnv(proc::CurrentEnv());
  spec.handOn = {{eventsWrite, kEventsFd}, {controlRead, kControlFd}};
  // Stop signals reach the front end, which asks for the end over the
  // pipe; ignored dispositions last across exec, so the receive side is
  // never ended by a stop signal before it could ignore it.
  spec.ignore = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};
  QV_ASSIGN_OR_RETURN(const proc::Started started, proc::Spawn(spec));
  return started.pid;
}

bool inDir(const std::string& path, const std::string& dir) {
  return path.size() > dir.size() + 1 && path.starts_with(dir) && path[dir.size()] == '/';
}

std::optional<std::int64_t> number(const std::string& text) {
  std::int64_t v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return v;
}

}  // namespace

Result<std::shared_ptr<ReceiveSide>> ReceiveSide::Start(const reader::Config& cfg,
                                                        reader::Hooks hooks,
                                                        const Interrupt* stop) {
  QV_ASSIGN_OR_RETURN(reader::Config resolved, reader::resolveDefaults(cfg));
  QV_RETURN_IF_ERROR(reader::prepareReceiveStateDir(resolved.KeyFile));
  int eventsPipe[2], controlPipe[2];
  if (::pipe2(eventsPipe, O_CLOEXEC) != 0) return Fail(Error::Sys("pipe", "", errno));
  Fd eventsRead(eventsPipe[0]), eventsWrite(eventsPipe[1]);
  if (::pipe2(controlPipe, O_CLOEXEC) != 0) return Fail(Error::Sys("pipe", "", errno));
  Fd controlRead(controlPipe[0]), controlWrite(controlPipe[1]);
  auto pid = spawnReceiveSide(eventsWrite.get(), controlRead.get());
  if (!pid) return FailWrap("start the receive side", std::move(pid).error());
  eventsWrite.Close();
  controlRead.Close();
  std::shared_ptr<ReceiveSide> side(new ReceiveSide(
      resolved, std::move(hooks), *pid, std::move(eventsRead), std::move(controlWrite)));
  // The front end's own settings, defaults unresolved: the receive side
  // resolves them in its own environment, which is the same.
  if (Status sent = wire::Write(side->control_.get(), wire::FromConfig(cfg)); !sent) {
    return Fail(fmt::format("start the receive side: it {}", side->reap()));
  }

  for (;;) {
    if (stop != nullptr && stop->Requested()) side->Close();
    pollfd pfd{side->events_.get(), POLLIN, 0};
    const int ready = ::poll(&pfd, 1, kStopPollMs);
    if (ready < 0 && errno != EINTR) return Fail(Error::Sys("poll", "receive side", errno));
    if (ready <= 0) continue;
    auto read = wire::Read(side->events_.get());
    if (!read) {
      side->reap();
      return Fail(Error::Wrap("receive side", std::move(read).error()));
    }
    const std::optional<wire::Message>& m = *read;
    if (!m) return Fail(fmt::format("the receive side {} during the start", side->reap()));
    switch (side->dispatch(*m)) {
      case Step::kStarted:
        return side;
      case Step::kStartFailed:
      case Step::kEnded:
        side->reap();
        return Fail(wire::ErrorFrom(*m));
      case Step::kEvent:
        break;
    }
  }
}

ReceiveSide::ReceiveSide(reader::Config cfg, reader::Hooks hooks, pid_t pid, fs::UniqueFd events,
                         fs::UniqueFd control)
    : cfg_(std::move(cfg)),
      hooks_(std::move(hooks)),
      pid_(pid),
      events_(std::move(events)),
      control_(std::move(control)) {}

ReceiveSide::~ReceiveSide() {
  Close();
  reap();
}

void ReceiveSide::Close() {
  std::lock_guard lock(controlMu_);
  if (control_.get() < 0) return;
  // The byte tells an orderly end from the pipe's end at the front end's
  // death.
  (void)!::write(control_.get(), "c", 1);
  control_.Close();
}

std::string ReceiveSide::reap() {
  if (reaped_) return "ended";
  reaped_ = true;
  events_.Close();  // a receive side stuck writing an event is let go
  auto ended = proc::Wait(pid_);
  return ended ? ended->Text() : "ended";
}

Status ReceiveSide::ReceiveLoop() {
  for (;;) {
    auto read = wire::Read(events_.get());
    if (!read) {
      reap();
      return Fail(Error::Wrap("receive side", std::move(read).error()));
    }
    const std::optional<wire::Message>& m = *read;
    if (!m) return Fail(fmt::format("the receive side {} unexpectedly", reap()));
    if (dispatch(*m) == Step::kEvent) continue;
    reap();
    if (m->fields.empty()) return {};
    return Fail(wire::ErrorFrom(*m));
  }
}

ReceiveSide::Step ReceiveSide::dispatch(const wire::Message& m) {
  const auto& f = m.fields;
  auto has = [&](std::size_t n) { return f.size() == n; };
  switch (m.kind) {
    case Kind::kLog:
      if (has(1) && hooks_.Log) hooks_.Log(f[0]);
      break;
    case Kind::kSelfAddress:
      if (has(1) && hooks_.SelfAddress) hooks_.SelfAddress(f[0]);
      break;
    case Kind::kSubmission:
      if (has(2) && inDir(f[0], cfg_.OutDir) && hooks_.Submission) hooks_.Submission(f[0], f[1]);
      break;
    case Kind::kAttachment:
      if (has(2) && inDir(f[0], cfg_.OutDir) && hooks_.Attachment) {
        if (auto size = number(f[1])) hooks_.Attachment(f[0], *size);
      }
      break;
    case Kind::kError:
      if (has(2)) hooks_.errorf(wire::ErrorFrom(m));
      break;
    case Kind::kLink:
      if (has(2) && (f[0] == "0" || f[0] == "1" || f[0] == "2")) {
        hooks_.linkf(static_cast<reader::LinkState>(f[0][0] - '0'), f[1]);
      }
      break;
    case Kind::kAddressChanged:
      if (has(2) && hooks_.AddressChanged) hooks_.AddressChanged(f[0], f[1]);
      break;
    case Kind::kStored:
      if (has(2) && inDir(f[0], cfg_.OutDir) && hooks_.SubmissionStored) {
        if (auto n = number(f[1]); n && *n >= 0 && *n <= 1'000'000)
          hooks_.SubmissionStored(f[0], static_cast<int>(*n));
      }
      break;
    case Kind::kStarted:
      if (has(1)) publicKeyHex_ = f[0];
      return Step::kStarted;
    case Kind::kStartFailed:
      return Step::kStartFailed;
    case Kind::kEnded:
      return Step::kEnded;
    case Kind::kConfig:
      break;
  }
  return Step::kEvent;
}

}  // namespace quorvel::app
