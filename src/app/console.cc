#include "app/console.h"

#include <unistd.h>

#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include <fmt/format.h>

#include "app/shutdown_signal.h"
#include "common/fs.h"
#include "common/path.h"
#include "common/quote.h"
#include "reader/instance.h"

namespace quorvel::app {
namespace {

// Every console line goes out here. Paths, previews and error messages
// carry submitters' bytes, so nothing reaches the terminal unescaped: no
// control sequence, no hidden reordering of text. A failed console write
// has nowhere to be reported.
void emit(int fd, std::string_view text) { (void)fs::WriteAll(fd, TerminalSafe(text), "console"); }

// Each line of a preview is marked as the sender's text, so that no line of
// it can pass for a line of the reader's own (an attachment, a submission).
constexpr std::string_view kPreviewMark = "  | ";

std::string previewLines(std::string_view text) {
  std::string out(kPreviewMark);
  out.reserve(text.size() + kPreviewMark.size());
  for (const char c : text) {
    out += c;
    if (c == '\n') out += kPreviewMark;
  }
  return out;
}

std::string label(std::string_view path) {
  std::string base = path::Base(path);
  if (base.ends_with(".txt")) base.resize(base.size() - 4);
  return base;
}

}  // namespace

reader::Hooks consoleHooks() {
  reader::Hooks h;
  h.Log = [](const std::string& message) { emit(STDOUT_FILENO, message + "\n"); };
  h.SelfAddress = [](const std::string& address) {
    emit(STDOUT_FILENO, fmt::format("Nym inbox address: {}\n\n", address));
  };
  h.Submission = [](const std::string& path, const std::string& preview) {
    emit(STDOUT_FILENO, fmt::format("\n[{}] New submission -> {}\n", label(path), path));
    emit(STDOUT_FILENO, previewLines(preview) + "\n");
  };
  h.Attachment = [](const std::string& path, std::int64_t size) {
    emit(STDOUT_FILENO, fmt::format("  attachment -> {} ({} bytes)\n", path, size));
  };
  h.Error = [](const Error& err) { emit(STDERR_FILENO, err.message() + "\n"); };
  return h;
}

Status runCLI(const reader::Config& cfg) {
  QV_ASSIGN_OR_RETURN(std::shared_ptr<reader::Instance> inst, reader::Start(cfg, consoleHooks()));
  // Every way out of the listening state goes through Close.
  const std::unique_ptr<reader::Instance, void (*)(reader::Instance*)> closer(
      inst.get(), [](reader::Instance* i) { i->Close(); });

  emit(STDOUT_FILENO,
       fmt::format("quorvel-reader listening -- submissions saved to {}\n", inst->OutDir()));
  emit(STDOUT_FILENO, "Press Ctrl+C to quit.\n");

  // The receive task ends with the process; nothing tells or waits for it.
  std::thread([inst] { inst->ReceiveLoop(); }).detach();

  SubscribeShutdownSignals();
  WaitForShutdownSignal();
  emit(STDOUT_FILENO, "\nShutting down.\n");
  return {};
}

}  // namespace quorvel::app
