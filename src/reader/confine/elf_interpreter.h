// SPDX-License-Identifier: GPL-3.0-or-later
// The dynamic loader a program names: the one file besides the program that
// a confined process must be allowed to execute to start it.
#pragma once

#include <filesystem>

#include "common/error.h"

namespace quorvel::reader::confine {

// The PT_INTERP path of the 64-bit ELF program at `program`; empty for a
// statically linked one.
Result<std::filesystem::path> ElfInterpreter(const std::filesystem::path& program);

}  // namespace quorvel::reader::confine
