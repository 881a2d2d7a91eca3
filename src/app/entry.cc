// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/entry.h"

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "app/console.h"
#include "app/reader_options.h"
#include "app/receive_side.h"
#include "common/error.h"
#include "common/flags.h"
#include "common/fs.h"
#include "common/guarded.h"
#include "common/quote.h"
#include "reader/receive_confinement.h"

namespace quorvel::app {
namespace {

// Ends the process at once with status 1: nothing else runs after it. The
// message may carry outside bytes (a path, nym-client's own words): it is
// escaped like every console line.
template <class... Args>
[[noreturn]] void fatalf(fmt::format_string<Args...> format, Args&&... args) {
  const std::string line =
      "quorvel-reader: " + fmt::format(format, std::forward<Args>(args)...) + "\n";
  (void)fs::WriteAll(STDERR_FILENO, TerminalSafe(line), "stderr");
  std::_Exit(1);
}

}  // namespace

int RunEntry(int argc, char** argv, const EntryOptions& entry) {
  // Key material must never reach a core file; a failure here leaves the
  // limit as it was, which the guarded buffers cover on their own.
  (void)guarded::DisableCoreDumps();
  // A closed output pipe must not end the reader in the middle of storing a
  // submission: a failed console write is ignored like any other.
  ::signal(SIGPIPE, SIG_IGN);
  if (argc == 2 && argv[1] == kReceiveSideArg) return RunReceiveSide(entry.receiveSideProbe);

  const std::string program = argc > 0 && argv[0] != nullptr ? argv[0] : "quorvel-reader";
  FlagSet flags(program);
  ReaderOptions options;
  RegisterReaderOptions(flags, options);
  reader::Config& cfg = options.config;

  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  const ParseOutcome parsed = flags.Parse(args);
  if (!parsed.parsed()) {
    (void)fs::WriteAll(STDERR_FILENO, parsed.output, "stderr");
    return parsed.exitStatus;
  }

  if (options.version) {
    (void)fs::WriteAll(STDOUT_FILENO, "quorvel-reader " QUORVEL_VERSION "\n", "stdout");
    return 0;
  }

  const char* debug = std::getenv("QUORVEL_DEBUG");
  cfg.Debug = debug != nullptr && *debug != '\0';
  if (entry.adjust) entry.adjust(cfg);

  // Said before anything runs, by both front ends; the window also shows it
  // for as long as it is open.
  if (const std::string weak = reader::expectedWeakness(cfg); !weak.empty()) {
    if (cfg.RequireConfinement) fatalf("{}", reader::confinementRefused(weak).message());
    const std::string line = "quorvel-reader: warning: weak confinement: " + weak +
                             ". -require-confinement refuses to run like this.\n";
    (void)fs::WriteAll(STDERR_FILENO, line, "stderr");
  }

  if (options.gui) {
    if (!entry.runGUI) {
      (void)fs::WriteAll(STDERR_FILENO, "quorvel-reader: built without the desktop window\n",
                         "stderr");
      return 1;
    }
    // The window joins the receive task before it returns: the process ends
    // normally, with status 1 when receiving stopped for good.
    return entry.runGUI(cfg, !options.noNotify);
  }
  auto run = runCLI(cfg, {.quiet = options.quiet});
  if (!run) fatalf("{}", run.error().message());
  return *run;
}

}  // namespace quorvel::app
