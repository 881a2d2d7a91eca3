// SPDX-License-Identifier: GPL-3.0-or-later
// The wait for nym-client's end after its connection was lost, timed on an
// Env's clock.
#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include "common/env.h"
#include "reader/link/link_machine.h"

namespace quorvel::reader {

// How often the watch looks again.
inline constexpr std::chrono::milliseconds kExitPoll{20};

// Looks with `look` at once, then again after each kExitPoll waited on
// `env`, until `look` answers an event (nym-client ended, Close began) or
// `grace` has passed on `env`'s clock: kChildRuns then. A wait ended by
// `stop` gives kClose.
LinkEvent watchExit(Env& env, std::chrono::milliseconds grace, const Interrupt& stop,
                    const std::function<std::optional<LinkEvent>()>& look);

}  // namespace quorvel::reader
