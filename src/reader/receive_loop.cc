// SPDX-License-Identifier: GPL-3.0-or-later
#include "reader/receive_loop.h"

#include <chrono>
#include <optional>
#include <thread>

#include "common/path.h"
#include "common/quote.h"
#include "reader/keys/delivery_filter.h"
#include "reader/keys/envelope.h"
#include "reader/link/frames.h"
#include "reader/store/inbox_index.h"
#include "reader/store/storage.h"

namespace quorvel::reader {
namespace {

using Kind = WsConnection::ReadError::Kind;

constexpr auto kRecvErrorPause = std::chrono::milliseconds(500);
constexpr std::size_t kDebugPreview = 200;

// Reports a skipped message and returns true: the loop goes on. Otherwise
// the loop ends, with `lost` set to the cause unless Close ended it.
bool onReadError(const ReceiveContext& ctx, WsConnection::ReadError failure,
                 std::optional<Error>& lost) {
  if (ctx.closing.load()) return false;
  switch (failure.kind) {
    case Kind::kClosed:
      return false;
    case Kind::kEndOfStream:
      lost = Error::Wrap("nym-client connection closed", std::move(failure.err));
      return false;
    case Kind::kBroken:
    case Kind::kTimedOut:
      lost = Error::Wrap("nym-client connection broken", std::move(failure.err));
      return false;
    case Kind::kSkipped:
      ctx.hooks.errorf(Error::Wrap("ws recv", std::move(failure.err)));
      std::this_thread::sleep_for(kRecvErrorPause);
      return true;
  }
  return false;
}

// Notes which files were stored together, for the window: their names alone
// cannot always tell. The index lives beside the key, never in the inbox.
void recordInIndex(const ReceiveContext& ctx, const StoredFiles& stored) {
  if (ctx.cfg.KeyFile.empty()) return;  // no reader directory to keep it in
  IndexEntry entry;
  entry.text = path::Base(stored.text);
  for (const std::string& a : stored.attachments) entry.attachments.push_back(path::Base(a));
  if (!stored.wholeText.empty()) entry.wholeText = path::Base(stored.wholeText);
  if (Status s = appendIndexEntry(path::Dir(ctx.cfg.KeyFile), entry); !s) {
    ctx.hooks.errorf(Error::Wrap("inbox index", std::move(s).error()));
  }
}

void handleFrame(const ReceiveContext& ctx, std::string frame) {
  if (frame.empty()) return;
  if (ctx.cfg.Debug) {
    ctx.hooks.logf("[debug] frame: {} bytes, lead=0x{:02x}: {}", frame.size(),
                   static_cast<unsigned>(static_cast<unsigned char>(frame[0])),
                   Quote(std::string_view(frame).substr(0, kDebugPreview)));
  }
  auto payload = extractMessage(frame);
  if (!payload) return;
  std::string().swap(frame);  // a large frame need not stay beside its envelope
  if (ctx.deliveries.seen(*payload)) {
    ctx.hooks.logf("A submission already stored was delivered again; not stored twice.");
    return;
  }
  auto plaintext = decryptMessage(*payload, ctx.privKey);
  if (!plaintext) {
    ctx.hooks.errorf(Error::Wrap("decrypt failed", std::move(plaintext).error()));
    return;
  }
  ctx.deliveries.remember(*payload);
  payload.reset();
  // A Close ends the submission after the file at hand, so that it does not
  // wait for the frame lock while a large submission is stored.
  StorageEnv storage;
  storage.names = &ctx.names;
  storage.stopRequested = [&ctx] { return ctx.closing.load(); };
  const StoredFiles stored = saveSubmission(ctx.cfg.OutDir, ctx.hooks, *plaintext, storage);
  if (!stored.text.empty()) recordInIndex(ctx, stored);
}

}  // namespace

void handleReceivedFrame(const ReceiveContext& ctx, std::string frame) {
  // Close waits for this lock before it wipes guarded memory, so a frame
  // is opened either wholly before the wipe or not at all.
  std::lock_guard lock(ctx.frameMu);
  if (ctx.closing.load()) return;
  handleFrame(ctx, std::move(frame));
}

std::optional<Error> receiveLoop(ReceiveContext ctx) {
  for (;;) {
    auto got = ctx.ws.Read();
    if (!got) {
      std::optional<Error> lost;
      if (!onReadError(ctx, std::move(got).error(), lost)) return lost;
      continue;
    }
    handleReceivedFrame(ctx, std::move(*got));
  }
}

}  // namespace quorvel::reader
