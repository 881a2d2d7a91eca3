// SPDX-License-Identifier: GPL-3.0-or-later
// Where the search for a free file name starts, per family of names (the
// text files of a time stamp, the files of one attachment name), so that many
// files of one name cost one status query each instead of one per name
// already taken.
//
// A counter only ever moves past names that were found taken or were taken
// by this reader, so a name freed by hand within the same second may be
// passed over; names stay exclusive whatever the counters say.
//
// Thread safety: none; one receive task owns one and shares it between the
// submissions it stores.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace quorvel::reader {

// The most families remembered at once; beyond it the counters start afresh,
// which costs only time.
inline constexpr std::size_t kMaxNameFamilies = 1 << 14;

class NameCounters {
 public:
  // Forgets every family when the time stamp differs from the last one:
  // names of an earlier second are never asked for again.
  void setStamp(std::string_view ts);
  // The counter to try first in the family whose first name is `first`; the
  // caller leaves it at the counter after the name it took.
  std::uint64_t& next(const std::string& first);
  std::size_t size() const { return next_.size(); }

 private:
  std::string ts_;
  std::unordered_map<std::string, std::uint64_t> next_;
};

}  // namespace quorvel::reader
