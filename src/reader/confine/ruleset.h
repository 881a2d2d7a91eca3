// SPDX-License-Identifier: GPL-3.0-or-later
// The Landlock half of Prepare().
#pragma once

#include "common/unique_fd.h"
#include "reader/confine/confine.h"

namespace quorvel::reader::confine {

// The ruleset for `policy` at the ABI both it and the kernel allow, with
// `report`'s Landlock fields filled in; -1 when Landlock cannot be used.
fs::UniqueFd BuildRuleset(const Policy& policy, Report& report);

}  // namespace quorvel::reader::confine
