// SPDX-License-Identifier: GPL-3.0-or-later
#include "loopback/client_main.h"

#include <signal.h>
#include <sys/prctl.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "common/quote.h"
#include "loopback/command_line.h"
#include "loopback/identity.h"
#include "loopback/inbox.h"
#include "loopback/official.h"
#include "loopback/server.h"
#include "loopback/settings.h"
#include "mailbox/mailbox.h"
#include "mailbox/recipient_text.h"

namespace {

using namespace quorvel;

void say(std::FILE* stream, std::string_view text) {
  std::string line = fmt::format("quorvel-loopback-client: {}\n", text);
  std::fwrite(line.data(), 1, line.size(), stream);
  std::fflush(stream);
}

int fail(const Error& err) {
  say(stderr, err.message());
  return 1;
}

int init(const std::string& home, const loopback::CommandLine& cl) {
  auto settings = loopback::SettingsFromEnv();
  if (!settings) return fail(settings.error());
  if (const std::optional<std::string>& fails = settings->initFails; fails.has_value()) {
    if (!fails->empty()) say(stderr, *fails);
    return 1;
  }
  auto outcome = loopback::InitIdentity(home, cl.id);
  if (!outcome) return fail(outcome.error());
  if (*outcome == loopback::InitOutcome::kExisted) {
    say(stderr, fmt::format("client {} was already initialised before; its keys are unchanged",
                            Quote(cl.id)));
    return 1;
  }
  if (settings->official) {
    auto official = loopback::BehaveAsOfficial(loopback::ClientDir(home, cl.id));
    if (!official) return fail(official.error());
    say(stderr, (*official)->Summary());
  }
  auto recipient = loopback::LoadIdentity(home, cl.id);
  if (!recipient) return fail(recipient.error());
  say(stdout,
      fmt::format("initialised client {} in {}", Quote(cl.id), loopback::ClientDir(home, cl.id)));
  say(stdout, fmt::format("address: {}", mailbox::FormatRecipientText(*recipient)));
  return 0;
}

int run(const std::string& home, const loopback::CommandLine& cl) {
  auto settings = loopback::SettingsFromEnv();
  if (!settings) return fail(settings.error());
  if (const std::optional<std::string>& fails = settings->runFails; fails.has_value()) {
    if (!fails->empty()) say(stderr, *fails);
    return 1;
  }
  if (settings->runSignal != 0) {
    ::signal(settings->runSignal, SIG_DFL);
    ::raise(settings->runSignal);
  }
  auto recipient = loopback::LoadIdentity(home, cl.id);
  if (!recipient) return fail(recipient.error());
  std::string identity = mailbox::IdentityText(*recipient);
  auto inbox = loopback::Inbox::Open(identity);
  if (!inbox) return fail(inbox.error());
  // Open for the whole run, as the official client keeps its stores.
  std::unique_ptr<loopback::OfficialState> official;
  if (settings->official) {
    auto behaved = loopback::BehaveAsOfficial(loopback::ClientDir(home, cl.id));
    if (!behaved) return fail(behaved.error());
    official = std::move(*behaved);
    say(stderr, official->Summary());
  }
  say(stderr, fmt::format("address {}", mailbox::FormatRecipientText(*recipient)));
  say(stderr, fmt::format("mailbox {}/{}", mailbox::Root(), identity));

  std::this_thread::sleep_for(settings->portDelay);
  say(stderr, fmt::format("listening on ws://127.0.0.1:{}", cl.port));
  if (auto served = loopback::Serve(*inbox, *recipient, cl.port, *settings); !served) {
    return fail(served.error());
  }
  return 0;
}

int runCommand(int argc, char** argv) {
  ::signal(SIGPIPE, SIG_IGN);
  // Its banner's start is a build setting: the reader that carries it knows
  // the line for what it is.
  const std::string line = fmt::format(
      "{}: messages come only from quorvel-send on this machine, never through the Nym mixnet\n",
      QUORVEL_STANDIN_BANNER);
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
  auto cl = loopback::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  if (!cl) {
    say(stderr, cl.error().message());
    return 2;
  }
  auto home = loopback::NymHome();
  if (!home) return fail(home.error());
  return cl->command == "init" ? init(*home, *cl) : run(*home, *cl);
}

}  // namespace

namespace quorvel::loopback {

int Main(int argc, char** argv) {
  const int status = runCommand(argc, argv);
  // Under the reader's confinement (no_new_privs comes with it) nothing at
  // exit may need more: a leak checker's, which stops threads with ptrace,
  // would fail the exit. Output is unbuffered by then.
  if (::prctl(PR_GET_NO_NEW_PRIVS, 0, 0, 0, 0) == 1) std::_Exit(status);
  return status;
}

}  // namespace quorvel::loopback
