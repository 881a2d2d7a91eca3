// SPDX-License-Identifier: GPL-3.0-or-later
// The seccomp half of Prepare().
#pragma once

#include <linux/filter.h>

#include <string>
#include <vector>

namespace quorvel::reader::confine {

// The filter as BPF, ready to load; empty with `why` set when it cannot be
// built or the kernel has no seccomp filters.
std::vector<sock_filter> BuildSeccompFilter(std::string& why);

}  // namespace quorvel::reader::confine
