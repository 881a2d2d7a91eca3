// SPDX-License-Identifier: GPL-3.0-or-later
#include "reader/receive_loop.h"

#include <chrono>
#include <optional>
#include <span>
#include <string_view>
#include <variant>

#include "common/guarded.h"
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

// Notes which files were stored together, for the window: their names alone
// cannot always tell. The index lives beside the key, never in the inbox.
void recordInIndex(const ReceiveContext& ctx, const StoredFiles& stored) {
  if (ctx.cfg.KeyFile.empty()) return;  // no reader directory to keep it in
  IndexEntry entry;
  entry.text = path::Base(stored.text);
  for (const std::string& a : stored.attachments) entry.attachments.push_back(path::Base(a));
  if (!stored.wholeText.empty()) entry.wholeText = path::Base(stored.wholeText);
  if (Status s = appendIndexEntry(path::Dir(ctx.cfg.KeyFile), entry, ctx.env); !s) {
    ctx.hooks.errorf(Error::Wrap("inbox index", std::move(s).error()));
  }
}

// Tells the front end of one step of a submission's store, as it happens.
void report(const Hooks& hooks, const StoreNote& note) {
  if (const auto* text = std::get_if<TextStored>(&note)) {
    if (hooks.Submission) hooks.Submission(text->path, text->preview);
  } else if (const auto* file = std::get_if<AttachmentStored>(&note)) {
    if (hooks.Attachment) hooks.Attachment(file->path, file->size);
  } else {
    hooks.errorf(std::get<Error>(note));
  }
}

// The frame's envelope is opened and its submission stored inside the
// frame's own buffer: a large submission is held once, attachments are
// decoded into their files a piece at a time.
bool handleFrame(const ReceiveContext& ctx, std::string frame) {
  if (frame.empty()) return false;
  if (ctx.cfg.Debug) {
    ctx.hooks.logf("[debug] frame: {} bytes, lead=0x{:02x}: {}", frame.size(),
                   static_cast<unsigned>(static_cast<unsigned char>(frame[0])),
                   Quote(std::string_view(frame).substr(0, kDebugPreview)));
  }
  const std::optional<EnvelopeAt> at = extractEnvelope(frame);
  if (!at) return false;
  const std::span<char> envelope(frame.data() + at->offset, at->size);
  const std::string_view sealed(envelope.data(), envelope.size());
  if (ctx.deliveries.seen(sealed)) {
    ctx.hooks.logf("A submission already stored was delivered again; not stored twice.");
    return true;
  }
  auto plaintext = openEnvelopeInPlace(envelope, ctx.privKey);
  if (!plaintext) {
    ctx.hooks.errorf(Error::Wrap("decrypt failed", std::move(plaintext).error()));
    return true;
  }
  // The key and nonce that name the envelope lie before its text, untouched.
  ctx.deliveries.remember(sealed);
  // A Close ends the submission after the file at hand, so that it does not
  // wait for the frame lock while a large submission is stored.
  StorageEnv storage;
  storage.names = &ctx.names;
  storage.sys = &ctx.env;
  storage.stopRequested = [&ctx] {
    return ctx.close.Closing() || (ctx.startStop != nullptr && ctx.startStop->Requested());
  };
  SubmissionStore store(ctx.cfg.OutDir, *plaintext, storage);
  while (auto notes = store.Next()) {
    for (const StoreNote& note : *notes) report(ctx.hooks, note);
  }
  const StoredFiles& stored = store.files();
  if (stored.text.empty()) return true;
  recordInIndex(ctx, stored);
  if (ctx.hooks.SubmissionStored) {
    ctx.hooks.SubmissionStored(stored.text, static_cast<int>(stored.attachments.size()));
  }
  return true;
}

}  // namespace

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
  ctx.close.HandleFrame([&] { message = handleFrame(ctx, std::move(frame)); });
  return message;
}

std::optional<Error> receiveUntilLost(ReceiveContext ctx) {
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
