// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/receive_side.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include <fmt/format.h>

#include "app/event_codec.h"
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
  proc::Command cmd;
  cmd.path = "/proc/self/exe";
  cmd.argv = {"quorvel-reader", std::string(kReceiveSideArg)};
  cmd.env = reader::childBaseEnv(proc::CurrentEnv());
  cmd.handOn = {{eventsWrite, kEventsFd}, {controlRead, kControlFd}};
  // Stop signals reach the front end, which asks for the end over the
  // pipe; ignored dispositions last across exec, so the receive side is
  // never ended by a stop signal before it could ignore it.
  cmd.ignore = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};
  QV_ASSIGN_OR_RETURN(const proc::Started started, proc::Spawn(cmd));
  return started.pid;
}

}  // namespace

Result<std::shared_ptr<ReceiveSide>> ReceiveSide::Start(const reader::Config& cfg,
                                                        reader::Hooks hooks,
                                                        const Interrupt* stop) {
  // Resolved here alone: the receive side takes the paths as they are, so
  // the inbox it stores in is the one its events are checked against.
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
  const wire::Message settings{Kind::kSettings, wire::SettingsArgs(resolved)};
  if (Status sent = wire::Write(side->control_.get(), settings); !sent) {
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
      side->abandon();
      return Fail(Error::Wrap("receive side", std::move(read).error()));
    }
    const std::optional<wire::Message>& m = *read;
    if (!m) return Fail(fmt::format("the receive side {} during the start", side->reap()));
    switch (side->dispatch(*m)) {
      case Step::kStarted:
        return side;
      case Step::kEnded:
        side->reap();
        return Fail(side->endError_.value_or(Error("the receive side ended during the start")));
      case Step::kRefusedEnd:
        side->abandon();
        return Fail(side->endError_.value_or(Error("receive side: refused end")));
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

void ReceiveSide::abandon() {
  Close();
  ::kill(pid_, SIGKILL);
  reap();
}

std::string ReceiveSide::reap() {
  if (reaped_) return "ended";
  reaped_ = true;
  events_.Close();  // a receive side stuck writing an event is let go
  // Once it has ended, and before its process id can be taken again: what
  // it started and left in its process group goes too.
  (void)proc::Wait(pid_, proc::Reap::kNo);
  ::kill(-pid_, SIGKILL);
  auto ended = proc::Wait(pid_);
  // A receive side that was killed left its copy of nym-client; its lock
  // went with it.
  reader::removeStaleExtractions(Env::Default(),
                                 reader::extractionPlaces(reader::receiveStateDir(cfg_.KeyFile)));
  return ended ? ended->Text() : "ended";
}

Status ReceiveSide::ReceiveLoop() {
  for (;;) {
    auto read = wire::Read(events_.get());
    std::optional<Error> lost;
    if (!read) {
      abandon();
      lost = Error::Wrap("receive side", std::move(read).error());
    } else if (const std::optional<wire::Message>& m = *read; !m) {
      lost = Error(fmt::format("the receive side {} unexpectedly", reap()));
    } else {
      switch (dispatch(*m)) {
        case Step::kEvent:
          continue;
        case Step::kStarted:
          lost = Error("receive side: refused start: started twice");
          abandon();
          break;
        case Step::kEnded:
          reap();
          // An error that ended the run was said as the link's stop.
          if (!endError_) return {};
          return Fail(*endError_);
        case Step::kRefusedEnd:
          abandon();
          lost = endError_.value_or(Error("receive side: refused end"));
          break;
      }
    }
    // The receive side is gone without a word of its own: said as the stop
    // it is, with how it ended.
    hooks_.linkf(reader::LinkState::kStopped, lost->message());
    return Fail(std::move(*lost));
  }
}

ReceiveSide::Step ReceiveSide::dispatch(const wire::Message& m) {
  Result<std::optional<reader::Event>> e = wire::Deliver(m, wire::Expect{cfg_.OutDir}, hooks_);
  if (!e) {
    endError_ = std::move(e).error();
    return Step::kRefusedEnd;
  }
  const std::optional<reader::Event>& got = *e;
  if (!got) return Step::kEvent;
  if (const auto* started = std::get_if<reader::event::Started>(&*got)) {
    if (publicKeyHex_.empty()) {
      publicKeyHex_ = started->publicKeyHex;
      keyGenerated_ = started->keyGenerated;
    }
    return Step::kStarted;
  }
  endError_ = std::get<reader::event::Ended>(*got).error;
  return Step::kEnded;
}

}  // namespace quorvel::app
