// SPDX-License-Identifier: GPL-3.0-or-later
// The receive side process: a reader started with the front end's settings,
// its events written to the front end, confined once nym-client is
// extracted (see receive_side.h). The front end asks for the end with one
// byte on the control pipe; a pipe that ends without it means the front end
// died, and the receive side ends at once as a killed reader would.
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/event_codec.h"
#include "app/receive_side.h"
#include "app/receive_wire.h"
#include "reader/confine/confine.h"
#include "reader/instance.h"
#include "reader/link/emergency_cleanup.h"
#include "reader/receive_confinement.h"

namespace quorvel::app {
namespace {

// Writes the events; the hooks run on the start's thread and then on the
// receive task, one message at a time. A front end that has gone leaves
// nobody to tell, and the control pipe's end then closes the reader.
class Outbox {
 public:
  void Send(const reader::Event& e) {
    std::lock_guard lock(mu_);
    (void)wire::Write(kEventsFd, wire::Encode(e));
  }

 private:
  std::mutex mu_;
};

reader::Hooks hooksTo(Outbox& out) {
  return reader::Hooks{[&out](const reader::Event& e) { out.Send(e); }};
}

// What the control pipe's watcher and the main thread share.
struct Shared {
  std::mutex mu;
  std::shared_ptr<reader::Instance> inst;  // once started
  bool closeAsked = false;
  Interrupt stop;
};

// Waits for the front end's word to end.
void watchControl(const std::shared_ptr<Shared>& shared) {
  char byte;
  ssize_t n;
  do {
    n = ::read(kControlFd, &byte, 1);
  } while (n < 0 && errno == EINTR);
  if (n != 1) {
    // Nobody is left to show what comes next: nym-client and its copy go
    // now, and the next start removes a temporary left in the inbox.
    reader::EmergencyCleanup();
    std::_Exit(1);
  }
  std::lock_guard lock(shared->mu);
  shared->closeAsked = true;
  shared->stop.Request();
  if (shared->inst) shared->inst->Close();
}

// Waits up to `pause` for the front end's word while another reader holds
// the directories; false once it came (or the front end is gone). The byte
// is left for nobody: the start then ends. Before the start has its
// confinement there is no second thread to watch the pipe, so the waiting
// thread watches it itself.
bool waitWhileHeld(std::chrono::milliseconds pause) {
  pollfd pfd{kControlFd, POLLIN, 0};
  int ready;
  do {
    ready = ::poll(&pfd, 1, static_cast<int>(pause.count()));
  } while (ready < 0 && errno == EINTR);
  return ready == 0;
}

// The front end's settings, read from the control pipe as the command line
// it made.
Result<reader::Config> readSettings() {
  QV_ASSIGN_OR_RETURN(std::optional<wire::Message> m, wire::Read(kControlFd));
  if (!m || m->kind != wire::Kind::kSettings) return Fail("none came from the front end");
  return wire::ParseSettings(m->fields);
}

}  // namespace

int RunReceiveSide(const ReceiveProbe& probe) {
  // Run as /proc/self/exe, it would be listed as "exe".
  ::prctl(PR_SET_NAME, "quorvel-receive", 0, 0, 0);
  // Not passed on to nym-client.
  ::fcntl(kEventsFd, F_SETFD, FD_CLOEXEC);
  ::fcntl(kControlFd, F_SETFD, FD_CLOEXEC);
  auto cfg = readSettings();
  if (!cfg) {
    // Said before the end, so that the front end shows why.
    Outbox said;
    said.Send(reader::event::Ended{Error::Wrap("receive side settings", std::move(cfg).error())});
    return 2;
  }
  // Lives to the process's end: the watcher may outlast this function.
  auto* out = new Outbox;

  auto shared = std::make_shared<Shared>();
  reader::StartEnv env;
  env.stop = &shared->stop;
  env.whileHeld = waitWhileHeld;
  // Until here the process has one thread, and needed the rights to make
  // its directories, its key and the extraction; the watcher, the receive
  // task and every nym-client come after, and inherit the limits.
  env.beforeClient = [out, shared, &probe](const reader::Config& resolved,
                                           const reader::ExtractedClient& client) {
    reader::confine::Report report =
        reader::confine::Apply(reader::receiveSidePolicy(resolved, client));
    // It holds the private key: no core file, and no other process of the
    // user's may attach to it or read its memory.
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    if (probe) out->Send(reader::event::Log{probe(resolved)});
    std::thread([shared] { watchControl(shared); }).detach();
    return std::optional<reader::confine::Report>(std::move(report));
  };
  auto started = reader::Start(*cfg, hooksTo(*out), env);
  if (!started) {
    out->Send(reader::event::Ended{std::move(started).error()});
    std::_Exit(1);
  }
  std::shared_ptr<reader::Instance> inst = std::move(*started);
  {
    std::lock_guard lock(shared->mu);
    shared->inst = inst;
    if (shared->closeAsked) inst->Close();
  }
  out->Send(reader::event::Started{inst->PublicKeyHex(), inst->KeyGenerated()});
  Status received = inst->ReceiveLoop();
  inst->Close();
  out->Send(received ? reader::event::Ended{} : reader::event::Ended{received.error()});
  // The watcher may still wait on the control pipe: no destructor races it.
  std::_Exit(0);
}

}  // namespace quorvel::app
