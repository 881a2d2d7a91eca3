// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/console.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <variant>

#include <fmt/format.h>

#include "app/receive_side.h"
#include "app/state_publisher.h"
#include "app/stop_signals.h"
#include "common/fs.h"
#include "common/path.h"
#include "common/quote.h"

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

std::string storedLine(int attachments) {
  if (attachments == 0) return "New submission stored\n";
  return fmt::format("New submission stored ({} attachment{})\n", attachments,
                     attachments == 1 ? "" : "s");
}

}  // namespace

reader::Hooks consoleHooks(const ConsoleOptions& options) {
  namespace event = reader::event;
  const bool quiet = options.quiet;
  auto print = reader::Overload{
      [](const event::Log& e) { emit(STDOUT_FILENO, e.line + "\n"); },
      [](const event::Address& e) {
        emit(STDOUT_FILENO, fmt::format("Nym inbox address: {}\n\n", e.address));
      },
      [quiet](const event::Text& e) {
        if (quiet) return;
        emit(STDOUT_FILENO, fmt::format("\n[{}] New submission -> {}\n", label(e.path), e.path));
        emit(STDOUT_FILENO, previewLines(e.preview) + "\n");
      },
      [quiet](const event::Attachment& e) {
        if (quiet) return;
        emit(STDOUT_FILENO, fmt::format("  attachment -> {} ({} bytes)\n", e.path, e.size));
      },
      // Errors without the sender's names when quiet.
      [quiet](const event::Failure& e) {
        emit(STDERR_FILENO, (quiet ? e.error.quietMessage() : e.error.message()) + "\n");
      },
      [](const event::Link& e) {
        switch (e.state) {
          case reader::LinkState::kReconnecting:
            emit(STDERR_FILENO, e.detail.empty()
                                    ? std::string("Reconnecting to nym-client.\n")
                                    : fmt::format("Reconnecting to nym-client: {}\n", e.detail));
            return;
          case reader::LinkState::kConnected:
            emit(STDOUT_FILENO, "Reconnected to nym-client: receiving submissions again.\n");
            return;
          case reader::LinkState::kStopped:
            emit(STDERR_FILENO, fmt::format("No longer receiving submissions: {}\n", e.detail));
            return;
        }
      },
      [](const event::AddressChanged& e) {
        if (e.withinRun) {
          emit(STDERR_FILENO, fmt::format("the inbox address has changed: sources must now use "
                                          "{}; {} no longer reaches this reader\n",
                                          e.current, e.previous));
          return;
        }
        emit(STDERR_FILENO,
             fmt::format("Warning: the inbox address has changed since the last run: sources "
                         "must be given the new address {}; {} no longer reaches this reader.\n",
                         e.current, e.previous));
      },
      // One line per submission when quiet.
      [quiet](const event::Stored& e) {
        if (quiet) emit(STDOUT_FILENO, storedLine(static_cast<int>(e.files.size())));
      },
      [](const event::Started&) {},
      [](const event::Ended&) {},
  };
  return reader::Hooks{[print](const reader::Event& e) { std::visit(print, e); }};
}

Result<int> runCLI(const reader::Config& cfg, const ConsoleOptions& options) {
  // Caught before the start: a stop during it ends the dial, and a waiting
  // submission being stored ends after its current file, its whole text
  // kept, as after the start.
  CatchStopSignals();
  // A reader that another holds the directories of (a window, or the
  // service) waits for them: a service started at login takes over when the
  // window closes, instead of failing and being restarted again and again.
  reader::Config waiting = cfg;
  waiting.WaitIfHeld = true;
  StatePublisher state;
  auto started = ReceiveSide::Start(waiting, state.Tee(consoleHooks(options)), &StopRequested());
  if (!started) {
    if (!StopRequested().Requested()) return Fail(std::move(started).error());
    emit(STDOUT_FILENO, "\nShutting down.\n");
    return 0;
  }
  std::shared_ptr<ReceiveSide> inst = std::move(*started);
  // Readers that view the inbox learn of this one from the state file; one
  // that cannot be written is said and receiving goes on.
  if (Status published =
          state.Started(inst->KeyFile(), inst->OutDir(), inst->Pid(), inst->PublicKeyHex());
      !published) {
    emit(STDERR_FILENO, published.error().message() + "\n");
  }
  emit(STDOUT_FILENO,
       fmt::format("quorvel-reader listening -- submissions saved to {}\n", inst->OutDir()));
  emit(STDOUT_FILENO, "Press Ctrl+C to quit.\n");

  // The receive task ends after Close, or by itself when it gives up: it
  // then wakes this thread as a stop signal would.
  std::atomic<bool> stopped{false};
  std::thread receiver([&] {
    if (!inst->ReceiveLoop()) {
      stopped.store(true);
      RequestStop();
    }
  });
  (void)::pthread_setname_np(receiver.native_handle(), "qv-receive");
  WaitForStop();
  if (!stopped.load()) emit(STDOUT_FILENO, "\nShutting down.\n");
  inst->Close();
  receiver.join();
  (void)state.Stopped();
  // Receiving may have stopped for good just as the signal came.
  return stopped.load() ? 1 : 0;
}

}  // namespace quorvel::app
