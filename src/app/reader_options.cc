// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/reader_options.h"

#include "reader/link/client_process.h"

namespace quorvel::app {

void RegisterReaderOptions(FlagSet& flags, ReaderOptions& options) {
  // Reader settings go into options.config; -gui, -no-notify, -quiet and -version are the front
  // end's own fields.
  reader::Config& cfg = options.config;
  // The empty defaults of -key, -out and -data-dir leave the paths to reader::resolveDefaults,
  // which ReceiveSide::Start calls before it starts the receive side.
  flags.StringVar(&cfg.KeyFile, "key", "",
                  "path to X25519 private key file (hex, 32 bytes); generated if missing");
  // Defaults to reader::kDefaultInboxID.
  flags.StringVar(&cfg.InboxID, "id", reader::kDefaultInboxID, "nym-client identity id");
  // 0 stands for the default port; nothing else outside the TCP range can
  // ever be served.
  flags.Int64Var(&cfg.WSPort, "ws-port", reader::kDefaultWSPort, "nym-client websocket port",
                 {0, 65535, "not a TCP port: use 1 to 65535, or 0 for the default"});
  // The help names two defaults because the inbox sits under -data-dir when that is given.
  flags.StringVar(&cfg.OutDir, "out", "",
                  "directory to save submissions (default: ~/quorvel-inbox, or "
                  "<data-dir>/quorvel-inbox)");
  // A build that carries the loopback stand-in leaves the stand-in's
  // mailboxes on the host, and says so.
  flags.StringVar(&cfg.DataDir, "data-dir", "",
                  reader::carriesLoopbackClient()
                      ? "self-contained data directory (key, nym-client state, inbox all live "
                        "here instead of $HOME \u2014 for portable/USB use; nothing is kept on the "
                        "host but, in a loopback build, the stand-in's mailboxes under "
                        "$XDG_RUNTIME_DIR or /tmp)"
                      : "self-contained data directory (key, nym-client state, inbox all live "
                        "here instead of $HOME \u2014 for portable/USB use, no trace left on the "
                        "host)");
  // Plain booleans whose default false is the headless mode.
  flags.BoolVar(&options.gui, "gui", false,
                "launch the graphical reader instead of the headless/CLI mode");
  // Negative, so that its default false keeps notifications on, as WindowOptions::notify does.
  flags.BoolVar(&options.noNotify, "no-notify", false,
                "with -gui: no desktop notification when a submission arrives");
  flags.BoolVar(&options.quiet, "quiet", false,
                "for services: print no preview and no name or path that came from a sender");
  // Kept in reader::Config, not in the front end's fields, since it is a setting of the reader.
  flags.BoolVar(&cfg.RequireConfinement, "require-confinement", false,
                "refuse to run unless the kernel confines the receiving side fully (Landlock with "
                "signal and socket scoping, seccomp, no_new_privs)");
  flags.BoolVar(&options.version, "version", false, "print the version and exit");
}

}  // namespace quorvel::app
