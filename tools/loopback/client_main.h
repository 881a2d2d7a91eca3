// SPDX-License-Identifier: GPL-3.0-or-later
// The loopback client's program, for its executable and for test builds
// that do something first.
#pragma once

namespace quorvel::loopback {

// Runs the command line `argv`; returns the exit status.
int Main(int argc, char** argv);

}  // namespace quorvel::loopback
