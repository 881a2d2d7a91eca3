// SPDX-License-Identifier: GPL-3.0-or-later
#include "reader/link/link_policy.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

#include <fmt/format.h>

#include "reader/link/connection.h"

namespace quorvel::reader {

// Returns the pending pause, then doubles it for the following call. Both values are clamped to
// max_, so once the cap is reached every later call returns max_. For example, first 500 ms and
// max 3000 ms give 500, 1000, 2000, 3000, 3000.
std::chrono::milliseconds Backoff::Next() {
  const std::chrono::milliseconds pause = std::min(next_, max_);
  next_ = std::min(next_ * 2, max_);
  return pause;
}

// Stamps at least window_ old are dropped before counting, so only restarts within the window
// count. For example, with max 3 and a 10-minute window, restarts at 0, 1 and 2 minutes fill the
// budget. One at 5 minutes is refused. At 10 minutes the first stamp expires and the restart is
// allowed. A max of 0 refuses every restart.
bool RestartBudget::Take(Clock::time_point now) {
  while (!taken_.empty() && now - taken_.front() >= window_) taken_.pop_front();
  if (static_cast<int>(taken_.size()) >= max_) return false;
  taken_.push_back(now);
  return true;
}

std::string describeWindow(std::chrono::milliseconds window) {
  constexpr std::int64_t kMinute = 60'000;
  // Only positive whole minutes get the minute form: 120000 gives "2 minutes". Zero and 90000 go
  // to describeWait.
  if (window.count() > 0 && window.count() % kMinute == 0) {
    const std::int64_t minutes = window.count() / kMinute;
    return fmt::format("{} minute{}", minutes, minutes == 1 ? "" : "s");
  }
  return describeWait(window);
}

Result<LinkLimits> parseLinkLimits(std::string_view text) {
  LinkLimits limits;
  // Empty text yields the defaults. A name given twice keeps its last value. An empty item, as in
  // "a=1,,b=2", fails for lacking '='.
  while (!text.empty()) {
    const std::size_t comma = text.find(',');
    const std::string_view item = text.substr(0, comma);
    text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    const std::size_t eq = item.find('=');
    if (eq == std::string_view::npos) return Fail(fmt::format("link limits: no value in {}", item));
    const std::string_view name = item.substr(0, eq);
    const std::string_view digits = item.substr(eq + 1);
    std::int64_t value = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The whole digit run must parse. A sign, a space or an empty value fails. The 24-hour ceiling
    // of 86,400,000 also bounds the restart count.
    if (ec != std::errc() || end != digits.data() + digits.size() || digits.empty() || value < 0 ||
        value > std::int64_t{24} * 3'600'000) {
      return Fail(fmt::format("link limits: bad number in {}", item));
    }
    const std::chrono::milliseconds ms(value);
    if (name == "restarts") {
      limits.maxRestarts = static_cast<int>(value);
    } else if (name == "window_ms") {
      limits.restartWindow = ms;
    } else if (name == "pause_ms") {
      limits.firstPause = ms;
    } else if (name == "max_pause_ms") {
      limits.maxPause = ms;
    } else if (name == "steady_ms") {
      limits.steadyAfter = ms;
    } else if (name == "distrust_ms") {
      limits.distrustLimit = ms;
    } else {
      return Fail(fmt::format("link limits: unknown name in {}", item));
    }
  }
  // Checked only after every item, since the two pauses may come in either order.
  if (limits.firstPause > limits.maxPause)
    return Fail("link limits: pause_ms exceeds max_pause_ms");
  return limits;
}

}  // namespace quorvel::reader
