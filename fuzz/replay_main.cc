// SPDX-License-Identifier: GPL-3.0-or-later
// Runs a fuzz target once over every file in the directories (or files)
// given: the committed corpus and crash regressions, replayed by the
// ordinary test run without libFuzzer.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz_check.h"

namespace {

namespace stdfs = std::filesystem;

bool replayFile(const stdfs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", p.c_str());
    return false;
  }
  const std::vector<char> bytes{std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>()};
  // A copy of its own, so reading past the input's end trips the sanitizer.
  std::vector<std::uint8_t> input(bytes.begin(), bytes.end());
  LLVMFuzzerTestOneInput(input.data(), input.size());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t replayed = 0;
  for (int i = 1; i < argc; ++i) {
    const stdfs::path arg(argv[i]);
    std::error_code ec;
    if (stdfs::is_regular_file(arg, ec)) {
      if (!replayFile(arg)) return 1;
      ++replayed;
      continue;
    }
    if (!stdfs::is_directory(arg, ec)) {
      std::fprintf(stderr, "no such file or directory: %s\n", argv[i]);
      return 1;
    }
    std::vector<stdfs::path> files;
    for (const auto& entry : stdfs::directory_iterator(arg)) {
      // Dot files (.gitkeep) only hold a directory in git.
      if (entry.is_regular_file() && !entry.path().filename().string().starts_with('.')) {
        files.push_back(entry.path());
      }
    }
    std::sort(files.begin(), files.end());
    for (const auto& f : files) {
      if (!replayFile(f)) return 1;
      ++replayed;
    }
  }
  if (replayed == 0) {
    std::fprintf(stderr, "no inputs to replay\n");
    return 1;
  }
  std::printf("replayed %zu inputs\n", replayed);
  return 0;
}
