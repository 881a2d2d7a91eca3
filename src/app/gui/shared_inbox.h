// SPDX-License-Identifier: GPL-3.0-or-later
// The inbox of the window's settings as a viewer sees it when another
// reader receives into it: its paths, whether the directories are held, and
// the receiving reader's published state. Nothing here reads the key.
//
// Thread safety: the functions it makes keep no state of their own; they
// run on the event thread.
#pragma once

#include "app/gui/reader_window.h"
#include "common/env.h"
#include "reader/config.h"

namespace quorvel::app {

// `cfg` resolved. The look at the locks, the state file and the read marks
// go through `env`, which must outlive the window.
SharedInbox sharedInbox(const reader::Config& cfg, Env& env = Env::Default());

}  // namespace quorvel::app
