// SPDX-License-Identifier: GPL-3.0-or-later
// The reader's usage text as it must be printed, byte for byte. A build that
// carries the loopback stand-in says what its mailboxes leave on the host.
#pragma once

#include <string>

#include "reader/link/client_process.h"

// Options come sorted by name, each "  -name type" line followed by its help on lines led by four
// spaces and a tab; escaped bytes stay escaped so the text compares byte for byte.
inline std::string readerUsage(const std::string& program) {
  return "Usage of " + program +
         ":\n"
         "  -data-dir string\n"
         "    \tself-contained data directory (key, nym-client state, inbox all live here "
         "instead of $HOME \xe2\x80\x94 for portable/USB use" +
         (quorvel::reader::carriesLoopbackClient()
              ? std::string("; nothing is kept on the host but, in a loopback build, the "
                            "stand-in's mailboxes under $XDG_RUNTIME_DIR or /tmp)\n")
              : std::string(", no trace left on the host)\n")) +
         "  -gui\n"
         "    \tlaunch the graphical reader instead of the headless/CLI mode\n"
         "  -id string\n"
         "    \tnym-client identity id (default \"quorvel-inbox\")\n"
         "  -key string\n"
         "    \tpath to X25519 private key file (hex, 32 bytes); generated if missing\n"
         "  -no-notify\n"
         "    \twith -gui: no desktop notification when a submission arrives\n"
         "  -out string\n"
         "    \tdirectory to save submissions (default: ~/quorvel-inbox, or "
         "<data-dir>/quorvel-inbox)\n"
         "  -quiet\n"
         "    \tfor services: print no preview and no name or path that came from a sender\n"
         "  -require-confinement\n"
         "    \trefuse to run unless the kernel confines the receiving side fully (Landlock with "
         "signal and socket scoping, seccomp, no_new_privs)\n"
         "  -version\n"
         "    \tprint the version and exit\n"
         "  -ws-port int\n"
         "    \tnym-client websocket port (default 1977)\n";
}
