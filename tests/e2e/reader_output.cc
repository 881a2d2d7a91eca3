// SPDX-License-Identifier: GPL-3.0-or-later
#include "reader_output.h"

#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "common/text.h"
#include "process_helpers.h"
#include "reader/keys/key_text.h"
#include "reader/keys/private_key.h"

namespace quorvel::e2e {

// The address is whatever lies between "Nym inbox address: " and the first blank line after it,
// read only once the quit prompt has appeared, so the address line is already on disk.
std::string WaitForReaderStart(const std::string& outPath, const std::string& errPath,
                               std::chrono::milliseconds timeout) {
  const bool started = WaitForText(outPath, "Press Ctrl+C to quit.\n", timeout);
  // Both output files go into the failure message, so a reader that never started shows its own
  // reason.
  EXPECT_TRUE(started) << "stdout:\n" << ReadText(outPath) << "stderr:\n" << ReadText(errPath);
  if (!started) return "";
  const std::string text = ReadText(outPath);
  constexpr std::string_view kLine = "Nym inbox address: ";
  const std::size_t at = text.find(kLine);
  // Searching from `at` when the label is missing also gives npos, so the one check below covers
  // both cases.
  const std::size_t end = text.find("\n\n", at);
  EXPECT_TRUE(at != std::string::npos && end != std::string::npos) << text;
  if (at == std::string::npos || end == std::string::npos) return "";
  // For "x\nNym inbox address: A1\n\n", `at` is 2, the label is 19 characters, `end` is 23, and
  // this returns substr(21, 2) = "A1".
  return text.substr(at + kLine.size(), end - at - kLine.size());
}

// The whole stdout is read again and scanned from the start on every 50 ms pass, so `paths` always
// holds every reported path in print order, and paths[n - 1] is the n-th one.
std::string WaitForSubmissionPath(const std::string& outPath, const std::string& errPath, int n,
                                  std::chrono::milliseconds timeout) {
  constexpr std::string_view kArrow = "] New submission -> ";
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    std::vector<std::string> paths;
    const std::string text = ReadText(outPath);
    // When there is no final newline, `end` becomes the text size, so the last line is scanned
    // too.
    for (std::size_t start = 0; start < text.size();) {
      std::size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      const std::string_view line(text.data() + start, end - start);
      if (std::size_t arrow = line.find(kArrow); arrow != std::string_view::npos) {
        // The path is the rest of the line after the arrow; anything before it, such as a
        // bracketed prefix, is dropped.
        paths.emplace_back(line.substr(arrow + kArrow.size()));
      }
      start = end + 1;
    }
    if (static_cast<int>(paths.size()) >= n) return paths[n - 1];
    // The deadline is checked only after a full scan, so a report that arrived just before it is
    // still found.
    if (std::chrono::steady_clock::now() >= deadline) {
      ADD_FAILURE() << "submission " << n << " did not arrive; stdout:\n"
                    << text << "stderr:\n"
                    << ReadText(errPath);
      return "";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

// The file holds the private key as hex. Whitespace such as a trailing newline is trimmed before
// decoding, and the hex of the derived public key is returned. A hex decode failure records a test
// failure; a key that FromBytes rejects returns "" without one.
std::string PublicKeyHexOf(const std::string& keyFile) {
  const std::string hex = ReadText(keyFile);
  auto raw = reader::decodeHex(TrimSpace(hex));
  EXPECT_TRUE(raw) << keyFile;
  if (!raw) return "";
  auto key = reader::PrivateKey::FromBytes(*raw);
  return key ? reader::encodeHex(key->PublicKey()) : "";
}

}  // namespace quorvel::e2e
