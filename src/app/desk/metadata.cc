// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/desk/metadata.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>

#include <fmt/format.h>

#include "app/desk/export_files.h"
#include "app/desk/program.h"
#include "app/desk/sandbox.h"

namespace quorvel::desk {
namespace {

// One more second of mat2's time for every this many bytes of the file.
constexpr std::uint64_t kBytesPerExtraSecond = std::uint64_t{4} << 20;

// mat2's deadline for `file`.
std::chrono::seconds deadlineFor(const Mat2& mat2, const std::string& file) {
  struct stat st {};
  const std::uint64_t size =
      ::stat(file.c_str(), &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
  return mat2.deadline + std::chrono::seconds(size / kBytesPerExtraSecond);
}

std::string timedOut(std::chrono::seconds deadline) {
  const auto n = deadline.count();
  return fmt::format("mat2 did not finish within {} second{} and was stopped", n,
                     n == 1 ? "" : "s");
}

// mat2 with `args` on `file`, confined when a sandbox is at hand: `readOnly`
// files and `writable` directories are all it sees.
Result<ProgramResult> runMat2(const Mat2& mat2, const std::string& file,
                              std::vector<std::string> args,
                              const std::vector<std::string>& readOnly,
                              const std::vector<std::string>& writable, std::stop_token stop) {
  const ProgramOptions options{.deadline = deadlineFor(mat2, file), .stop = std::move(stop)};
  if (mat2.bwrap.empty()) {
    args.insert(args.begin(), mat2.program);
    return RunProgram(args, options);
  }
  // No "--no-sandbox": in mat2 0.13 that option turns its own bwrap use on
  // (the flag is inverted), and bwrap inside this sandbox cannot make its
  // namespaces; exiftool runs confined by this sandbox instead.
  args.insert(args.begin(), mat2.program);
  std::vector<std::string> command =
      ToolSandboxArguments(SandboxHostFromEnvironment(), readOnly, writable, args);
  command.insert(command.begin(), mat2.bwrap);
  return RunProgram(command, options);
}

}  // namespace

Result<Mat2> FindMat2(const std::string& mat2, const std::string& bwrap) {
  Mat2 found;
  found.program = FindInPath(mat2.empty() ? "mat2" : mat2);
  if (found.program.empty()) {
    return Fail(
        "mat2 is not installed, so metadata cannot be removed. Install it with \"apt install "
        "mat2\".");
  }
  if (CheckSandbox(bwrap)) found.bwrap = FindInPath(bwrap);
  return found;
}

Result<MetadataReport> ShowMetadata(const Mat2& mat2, const std::string& file,
                                    std::stop_token stop) {
  QV_ASSIGN_OR_RETURN_WRAP(ProgramResult run,
                           runMat2(mat2, file, {"-s", "--", file}, {file}, {}, std::move(stop)),
                           "mat2 -s");
  MetadataReport report;
  if (run.stopped) return Fail("mat2 -s: stopped");
  if (run.timedOut) {
    report.problem = timedOut(deadlineFor(mat2, file));
    return report;
  }
  report.supported = true;
  std::size_t start = 0;
  while (start < run.output.size()) {
    std::size_t end = run.output.find('\n', start);
    if (end == std::string::npos) end = run.output.size();
    const std::string line = run.output.substr(start, end - start);
    start = end + 1;
    if (line.starts_with("[-]")) {
      report.supported = false;
      report.problem = line.find("is not supported") != std::string::npos
                           ? "its format is not supported by mat2"
                           : "mat2 cannot read it";
    } else if (line.starts_with("  ") && line.find_first_not_of(' ') != std::string::npos &&
               line.find("No metadata found") == std::string::npos) {
      report.fields.push_back(line.substr(line.find_first_not_of(' ')));
    }
  }
  if (run.status != 0 && report.problem.empty()) {
    report.supported = false;
    report.problem = "mat2 failed: " + LastLine(run.output);
  }
  return report;
}

Result<std::string> CleanCopy(const Mat2& mat2, const std::string& file, const std::string& workDir,
                              const std::string& name, std::stop_token stop) {
  std::string copy = workDir + "/" + name;
  QV_RETURN_IF_ERROR(CopyFile(file, copy));
  Result<ProgramResult> run =
      runMat2(mat2, copy, {"--inplace", "--", copy}, {}, {workDir}, std::move(stop));
  // mat2 names a file it cannot clean on a "[-]" line, sometimes with
  // status 0.
  if (!run || run->status != 0 || run->output.find("[-]") != std::string::npos) {
    ::unlink(copy.c_str());
    if (!run) return FailWrap("mat2", run.error());
    if (run->stopped) return Fail("mat2: stopped");
    if (run->timedOut) return Fail(timedOut(deadlineFor(mat2, file)));
    const std::string last = LastLine(run->output);
    return Fail(last.find("is not supported") != std::string::npos
                    ? std::string("its format is not supported by mat2")
                    : "mat2 could not clean it (" + (last.empty() ? "no message" : last) + ")");
  }
  return copy;
}

}  // namespace quorvel::desk
