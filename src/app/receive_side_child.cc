// SPDX-License-Identifier: GPL-3.0-or-later
// The receive side process: a reader started with the front end's settings,
// its events written to the front end, confined once nym-client is
// extracted (see receive_side.h). The front end asks for the end with one
// byte on the control pipe; a pipe that ends without it means the front end
// died, and the receive side ends at once as a killed reader would.
#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/receive_side.h"
#include "app/receive_wire.h"
#include "reader/confine/confine.h"
#include "reader/instance.h"
#include "reader/link/emergency_cleanup.h"
#include "reader/receive_confinement.h"

namespace quorvel::app {
namespace {

using wire::Kind;

// Writes the events; the hooks run on the start's thread and then on the
// receive task, one message at a time. A front end that has gone leaves
// nobody to tell, and the control pipe's end then closes the reader.
class Outbox {
 public:
  void Send(Kind kind, std::vector<std::string> fields) {
    std::lock_guard lock(mu_);
    (void)wire::Write(kEventsFd, wire::Message{kind, std::move(fields)});
  }

 private:
  std::mutex mu_;
};

reader::Hooks hooksTo(Outbox& out) {
  reader::Hooks h;
  h.Log = [&out](const std::string& m) { out.Send(Kind::kLog, {m}); };
  h.SelfAddress = [&out](const std::string& a) { out.Send(Kind::kSelfAddress, {a}); };
  h.Submission = [&out](const std::string& path, const std::string& preview) {
    out.Send(Kind::kSubmission, {path, preview});
  };
  h.Attachment = [&out](const std::string& path, std::int64_t size) {
    out.Send(Kind::kAttachment, {path, std::to_string(size)});
  };
  h.Error = [&out](const Error& err) { out.Send(Kind::kError, wire::ErrorFields(err)); };
  h.Link = [&out](reader::LinkState state, const std::string& detail) {
    out.Send(Kind::kLink, {std::to_string(static_cast<int>(state)), detail});
  };
  h.AddressChanged = [&out](const std::string& previous, const std::string& current) {
    out.Send(Kind::kAddressChanged, {previous, current});
  };
  h.SubmissionStored = [&out](const std::string& path, int attachments) {
    out.Send(Kind::kStored, {path, std::to_string(attachments)});
  };
  return h;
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

}  // namespace

int RunReceiveSide(const ReceiveProbe& probe) {
  // Run as /proc/self/exe, it would be listed as "exe".
  ::prctl(PR_SET_NAME, "quorvel-receive", 0, 0, 0);
  // Not passed on to nym-client.
  ::fcntl(kEventsFd, F_SETFD, FD_CLOEXEC);
  ::fcntl(kControlFd, F_SETFD, FD_CLOEXEC);
  const std::optional<wire::Message> settings = wire::Read(kControlFd).value_or(std::nullopt);
  if (!settings) return 1;
  auto cfg = wire::ToConfig(*settings);
  if (!cfg) return 1;

  // Lives to the process's end: the watcher may outlast this function.
  auto* out = new Outbox;
  auto shared = std::make_shared<Shared>();
  reader::StartEnv env;
  env.stop = &shared->stop;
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
    if (probe) out->Send(Kind::kLog, {probe(resolved)});
    std::thread([shared] { watchControl(shared); }).detach();
    return std::optional<reader::confine::Report>(std::move(report));
  };
  auto started = reader::Start(*cfg, hooksTo(*out), env);
  if (!started) {
    out->Send(Kind::kStartFailed, wire::ErrorFields(started.error()));
    std::_Exit(1);
  }
  std::shared_ptr<reader::Instance> inst = std::move(*started);
  {
    std::lock_guard lock(shared->mu);
    shared->inst = inst;
    if (shared->closeAsked) inst->Close();
  }
  out->Send(Kind::kStarted, {inst->PublicKeyHex()});
  Status received = inst->ReceiveLoop();
  inst->Close();
  out->Send(Kind::kEnded,
            received ? std::vector<std::string>{} : wire::ErrorFields(received.error()));
  // The watcher may still wait on the control pipe: no destructor races it.
  std::_Exit(0);
}

}  // namespace quorvel::app
