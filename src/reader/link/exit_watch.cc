// SPDX-License-Identifier: GPL-3.0-or-later
#include "reader/link/exit_watch.h"

namespace quorvel::reader {

LinkEvent watchExit(Env& env, std::chrono::milliseconds grace, const Interrupt& stop,
                    const std::function<std::optional<LinkEvent>()>& look) {
  // The deadline is fixed once, so time spent inside `look` counts against `grace` rather than
  // extending it.
  const auto until = env.now() + grace;
  for (;;) {
    if (std::optional<LinkEvent> seen = look()) return std::move(*seen);
    // Checked after `look`, so even a zero grace looks once before answering kChildRuns.
    if (env.now() >= until) return {LinkEvent::Kind::kChildRuns};
    if (!env.waitFor(kExitPoll, stop)) return {LinkEvent::Kind::kClose};
  }
}

}  // namespace quorvel::reader
