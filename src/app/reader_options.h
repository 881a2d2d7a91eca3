// SPDX-License-Identifier: GPL-3.0-or-later
// The reader's command-line options, registered in one place so that the
// entry, its tests and the parser's fuzz target all see the same set.
#pragma once

#include "common/flags.h"
#include "reader/config.h"

namespace quorvel::app {

struct ReaderOptions {
  reader::Config config;
  bool gui = false;
  bool noNotify = false;
  bool quiet = false;
  bool version = false;
};

// Registers -key, -id, -ws-port, -out, -data-dir, -gui, -no-notify, -quiet,
// -require-confinement and -version on `flags`, storing into `options`,
// which must outlive `flags`.
void RegisterReaderOptions(FlagSet& flags, ReaderOptions& options);

}  // namespace quorvel::app
