// SPDX-License-Identifier: GPL-3.0-or-later
#include "reader/store/name_counters.h"

namespace quorvel::reader {

void NameCounters::setStamp(std::string_view ts) {
  if (ts == ts_) return;
  ts_ = ts;
  next_.clear();
}

std::uint64_t& NameCounters::next(const std::string& first) {
  // At the limit, a new family clears every counter instead of growing the map; a family already
  // present keeps its counter.
  if (next_.size() >= kMaxNameFamilies && !next_.contains(first)) next_.clear();
  return next_[first];
}

}  // namespace quorvel::reader
