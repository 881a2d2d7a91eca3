// SPDX-License-Identifier: GPL-3.0-or-later
// Reading what a running quorvel-reader prints, for the tests that run the
// real program: its inbox address, the submissions it reports, and the
// public key of its key file.
#pragma once

#include <chrono>
#include <string>

namespace quorvel::e2e {

// Waits until the reader whose standard output and error go to `outPath` and
// `errPath` is listening, and returns the inbox address it printed. On a
// timeout or without an address it records a test failure and returns "".
std::string WaitForReaderStart(const std::string& outPath, const std::string& errPath,
                               std::chrono::milliseconds timeout);

// Waits until the reader has reported its n-th stored submission (1-based)
// and returns its path; on a timeout it records a test failure and returns "".
std::string WaitForSubmissionPath(const std::string& outPath, const std::string& errPath, int n,
                                  std::chrono::milliseconds timeout);

// The public key, in hex, that goes with the key file at `keyFile`; "" with a
// test failure when the file holds no key.
std::string PublicKeyHexOf(const std::string& keyFile);

}  // namespace quorvel::e2e
