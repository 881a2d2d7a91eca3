// SPDX-License-Identifier: GPL-3.0-or-later
#include "reader/receive_loop.h"

#include <chrono>
#include <optional>
#include <span>
#include <string_view>

#include <fmt/format.h>

#include "common/guarded.h"
#include "common/quote.h"
#include "reader/frame_reports.h"
#include "reader/keys/delivery_filter.h"
#include "reader/keys/envelope.h"
#include "reader/link/frames.h"
#include "reader/store/storage.h"

namespace quorvel::reader {
namespace {

using Kind = WsConnection::ReadError::Kind;

constexpr auto kRecvErrorPause = std::chrono::milliseconds(500);
constexpr std::size_t kDebugPreview = 200;
// A run of frames that share one flush of the inbox directory: frames up to
// this size (a text and small attachments), at most this many, and for at
// most this long, so that the first of them is reported soon.
constexpr std::size_t kRunFrameLimit = 64 << 10;
constexpr int kRunLength = 64;
constexpr auto kRunTime = std::chrono::milliseconds(50);
// A message whose bytes have begun to arrive is whole well within this; what
// does not come by then (the bytes were a ping) does not hold the run's
// reports back.
constexpr auto kRunQuiet = std::chrono::milliseconds(5);

// Reports a skipped message and returns true: the loop goes on. Otherwise
// the loop ends, with `lost` set to the cause unless Close ended it.
bool onReadError(const ReceiveContext& ctx, WsConnection::ReadError failure,
                 std::optional<Error>& lost) {
  if (ctx.close.Closing()) return false;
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
      return ctx.env.waitFor(kRecvErrorPause, ctx.close.stop());
  }
  return false;
}

// The frame's envelope is opened and its submission stored inside the
// frame's own buffer: a large submission is held once, attachments are
// decoded into their files a piece at a time.
bool handleFrame(const ReceiveContext& ctx, std::string frame, FrameReports& reports) {
  if (frame.empty()) return false;
  if (ctx.cfg.Debug) {
    reports.Log(fmt::format("[debug] frame: {} bytes, lead=0x{:02x}: {}", frame.size(),
                            static_cast<unsigned>(static_cast<unsigned char>(frame[0])),
                            Quote(std::string_view(frame).substr(0, kDebugPreview))));
  }
  const std::optional<EnvelopeAt> at = extractEnvelope(frame);
  if (!at) return false;
  const std::span<char> envelope(frame.data() + at->offset, at->size);
  const std::string_view sealed(envelope.data(), envelope.size());
  if (ctx.deliveries.seen(sealed)) {
    reports.Log("A submission already stored was delivered again; not stored twice.");
    return true;
  }
  auto plaintext = openEnvelopeInPlace(envelope, ctx.privKey);
  if (!plaintext) {
    reports.Note(Error::Wrap("decrypt failed", std::move(plaintext).error()));
    return true;
  }
  // The key and nonce that name the envelope lie before its text, untouched.
  ctx.deliveries.remember(sealed);
  // A Close ends the submission after the file at hand, so that it does not
  // wait for the frame lock while a large submission is stored.
  StorageEnv storage;
  storage.names = &ctx.names;
  storage.sys = &reports.StoreEnv();
  storage.stopRequested = [&ctx] {
    return ctx.close.Closing() || (ctx.startStop != nullptr && ctx.startStop->Requested()) ||
           (ctx.storeUntil && ctx.env.now() >= *ctx.storeUntil);
  };
  SubmissionStore store(ctx.cfg.OutDir, *plaintext, storage);
  while (auto notes = store.Next()) {
    for (StoreNote& note : *notes) reports.Note(std::move(note));
  }
  reports.Stored(store.files());
  return true;
}

bool handleAlone(const ReceiveContext& ctx, std::string frame) {
  FrameReports direct(ctx.cfg, ctx.hooks, ctx.env, /*held=*/false);
  return handleFrame(ctx, std::move(frame), direct);
}

// Handles `first`, with the frame in hand. A frame that comes alone is
// stored as it always is: each file flushed with its directory entry and
// reported as it lands. While further small frames have already arrived
// (a burst), they are taken as one run: each file is still written and
// flushed on its own, but the inbox directory is flushed once for the run,
// and the run's reports go out after that flush. A failed read on the way
// ends the run and is returned.
std::optional<WsConnection::ReadError> handleRun(const ReceiveContext& ctx, std::string first) {
  std::optional<WsConnection::ReadError> failure;
  ctx.close.HandleFrame([&] {
    std::string frame = std::move(first);
    if (frame.size() > kRunFrameLimit || !ctx.ws.MessageWaiting()) {
      handleAlone(ctx, std::move(frame));
      return;
    }
    FrameReports run(ctx.cfg, ctx.hooks, ctx.env, /*held=*/true);
    const auto until = ctx.env.now() + kRunTime;
    for (int n = 1;; ++n) {
      handleFrame(ctx, std::move(frame), run);
      // A drain takes the rest, with its own bound.
      if (n == kRunLength || ctx.close.Closing() || ctx.close.DrainAsked() ||
          ctx.env.now() >= until || !ctx.ws.MessageWaiting()) {
        break;
      }
      auto next = ctx.ws.ReadOrQuiet(kRunQuiet, [&run] { run.Release(); });
      if (!next) {
        failure = std::move(next).error();
        break;
      }
      frame = std::move(*next);
      if (frame.size() > kRunFrameLimit) {
        run.Release();
        handleAlone(ctx, std::move(frame));
        return;
      }
    }
    run.Release();
  });
  return failure;
}

// How long a frame whose first bytes have arrived may take to come whole
// while a stop drains.
constexpr auto kDrainReadLimit = std::chrono::seconds(1);

}  // namespace

Drained& Drained::operator+=(const Drained& other) {
  handled += other.handled;
  notStored += other.notStored;
  moreWaiting = moreWaiting || other.moreWaiting;
  return *this;
}

Drained drainReceived(const ReceiveContext& ctx, std::optional<std::string> first,
                      Env::Clock::time_point until,
                      std::optional<WsConnection::ReadError>* failure) {
  // Stored whole, unless the drain's own time runs out meanwhile.
  ReceiveContext whole = ctx;
  whole.startStop = nullptr;
  whole.storeUntil = until;
  Drained drained;
  const auto take = [&](std::string frame) {
    if (!extractEnvelope(frame)) return;
    bool handled = false;
    if (ctx.env.now() < until) {
      ctx.close.HandleFrame([&] {
        handled = true;
        handleAlone(whole, std::move(frame));
      });
    }
    ++(handled ? drained.handled : drained.notStored);
  };
  if (first) take(std::move(*first));
  while (ctx.ws.MessageWaiting()) {
    if (ctx.env.now() >= until + ctx.close.drainLimits().count) {
      drained.moreWaiting = true;
      break;
    }
    auto next = ctx.ws.ReadWithin(kDrainReadLimit);
    if (!next) {
      if (next.error().kind == Kind::kSkipped) continue;
      if (failure != nullptr) *failure = std::move(next).error();
      break;
    }
    take(std::move(*next));
  }
  return drained;
}

void reportDrained(const Hooks& hooks, const Drained& drained) {
  if (drained.notStored == 0 && !drained.moreWaiting) return;
  std::string text;
  if (drained.notStored > 0) {
    text = fmt::format("{} received submission{} not stored before the stop", drained.notStored,
                       drained.notStored == 1 ? " was" : "s were");
  }
  if (drained.moreWaiting) {
    text += text.empty() ? "data received from nym-client was not read before the stop"
                         : ", and more data received was not read";
    text += ": the submissions in it are lost";
  }
  hooks.errorf(Error(text));
}

CloseProtocol::Receiving::Receiving(CloseProtocol& close) : close_(close) {
  std::lock_guard lock(close_.loopMu_);
  ++close_.loops_;
  close_.idle_ = false;
}

CloseProtocol::Receiving::~Receiving() {
  {
    std::lock_guard lock(close_.loopMu_);
    --close_.loops_;
  }
  close_.loopCv_.notify_all();
}

void CloseProtocol::Receiving::Idle(bool idle) {
  {
    std::lock_guard lock(close_.loopMu_);
    close_.idle_ = idle;
  }
  if (idle) close_.loopCv_.notify_all();
}

void CloseProtocol::HandleFrame(const std::function<void()>& handle) {
  std::lock_guard lock(frameMu_);
  if (Closing()) return;
  handle();
}

bool CloseProtocol::Busy() {
  if (!frameMu_.try_lock()) return true;
  frameMu_.unlock();
  return false;
}

void CloseProtocol::Close(const std::function<void()>& stopLink) {
  std::lock_guard closeLock(closeMu_);
  // What nym-client has already sent is stored first: once its bytes have
  // left nym-client, nothing else keeps it. The wait is bounded in case
  // the loop is stuck; the drain bounds itself by the same limits.
  drain_.Request();
  {
    std::unique_lock lock(loopMu_);
    loopCv_.wait_for(lock, limits_.store + limits_.count + kDrainReadLimit,
                     [this] { return loops_ == 0 || idle_; });
  }
  stop_.Request();
  if (stopLink) stopLink();
  // A decryption in progress reads guarded memory: let it finish its frame.
  // The purge wipes the private key with the rest; any decryption after it
  // fails ("ecdh: x25519: the private key has been wiped").
  std::lock_guard frameLock(frameMu_);
  guarded::Purge();
}

bool handleReceivedFrame(const ReceiveContext& ctx, std::string frame) {
  bool message = false;
  ctx.close.HandleFrame([&] { message = handleAlone(ctx, std::move(frame)); });
  return message;
}

std::optional<Error> receiveUntilLost(ReceiveContext ctx) {
  CloseProtocol::Receiving receiving(ctx.close);
  Drained drained;
  std::optional<Env::Clock::time_point> drainUntil;
  const auto stopping = [&] { return ctx.close.DrainAsked() || ctx.close.Closing(); };
  // The read that ended a drain, for the loop to deal with as its own.
  std::optional<WsConnection::ReadError> failed;
  const auto drain = [&](std::optional<std::string> first) {
    if (!drainUntil) drainUntil = ctx.env.now() + ctx.close.drainLimits().store;
    drained += drainReceived(ctx, std::move(first), *drainUntil, &failed);
  };
  // The drain has done what it may: what comes now is not waited for.
  const auto drainOver = [&] {
    return drained.moreWaiting ||
           (drainUntil && ctx.env.now() >= *drainUntil + ctx.close.drainLimits().count);
  };
  const auto end = [&](std::optional<Error> lost) {
    reportDrained(ctx.hooks, drained);
    return lost;
  };
  for (;;) {
    if (!failed && stopping()) drain(std::nullopt);
    if (failed) {
      WsConnection::ReadError failure = std::move(*failed);
      failed.reset();
      std::optional<Error> lost;
      if (!onReadError(ctx, std::move(failure), lost)) return end(std::move(lost));
      continue;
    }
    // Close need not wait for a loop that only waits for frames to come.
    receiving.Idle(drainOver() || !ctx.ws.MessageWaiting());
    auto got = ctx.ws.Read();
    receiving.Idle(false);
    if (!got) {
      std::optional<Error> lost;
      if (!onReadError(ctx, std::move(got).error(), lost)) return end(std::move(lost));
      continue;
    }
    if (stopping()) {
      drain(std::move(*got));
      continue;  // a failure of the drain's reads is dealt with above
    }
    if (auto runFailed = handleRun(ctx, std::move(*got))) {
      std::optional<Error> lost;
      if (!onReadError(ctx, std::move(*runFailed), lost)) return end(std::move(lost));
    }
  }
}

}  // namespace quorvel::reader
