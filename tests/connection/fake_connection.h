// SPDX-License-Identifier: GPL-3.0-or-later
// A scripted WsConnection: Read hands out the scripted results in order and
// then waits until Close.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "reader/link/connection.h"

namespace quorvel::reader::testing {

class FakeConnection : public WsConnection {
 public:
  using Kind = ReadError::Kind;
  using Item = std::expected<std::string, ReadError>;

  void Push(std::string frame) { push(Item(std::move(frame))); }
  void PushError(Kind kind, std::string text) {
    push(std::unexpected(ReadError{kind, quorvel::Error(std::move(text))}));
  }
  void FailWrites(std::string text) { writeError_ = std::move(text); }
  // From now on, MessageWaiting answers whether anything is scripted, as a
  // socket with data in it would; until then it answers false.
  void TellWaiting() {
    std::lock_guard lock(mu_);
    tellWaiting_ = true;
  }

  std::size_t Pending() {
    std::lock_guard lock(mu_);
    return script_.size();
  }
  std::vector<std::string> Written() {
    std::lock_guard lock(mu_);
    return written_;
  }

  Item Read() override {
    std::unique_lock lock(mu_);
    if (script_.empty()) ++waitingReads_;
    cv_.notify_all();
    cv_.wait(lock, [&] { return closed_ || !script_.empty(); });
    return next();
  }
  // Blocks until a Read has found the script empty and waits: the caller
  // then knows the reader is idle.
  void WaitForIdleRead() {
    std::unique_lock lock(mu_);
    cv_.wait(lock, [&] { return waitingReads_ > 0; });
  }
  Item ReadWithin(std::chrono::milliseconds limit) override {
    std::unique_lock lock(mu_);
    if (!cv_.wait_for(lock, limit, [&] { return closed_ || !script_.empty(); })) {
      return std::unexpected(ReadError{Kind::kTimedOut, quorvel::Error("timed out")});
    }
    return next();
  }
  // From now on, MessageWaiting answers true even with nothing scripted, as
  // a socket with only a ping in it would.
  void ClaimWaiting() {
    std::lock_guard lock(mu_);
    claimWaiting_ = true;
  }
  bool MessageWaiting() override {
    std::lock_guard lock(mu_);
    return claimWaiting_ || (tellWaiting_ && !script_.empty());
  }
  // A scripted result is whole at once; otherwise `quiet` is called before
  // the wait, as no message will come in within any time.
  Item ReadOrQuiet(std::chrono::milliseconds, const std::function<void()>& quiet) override {
    {
      std::lock_guard lock(mu_);
      if (closed_ || !script_.empty()) return next();
    }
    quiet();
    return Read();
  }
  Status Write(std::string_view binary) override {
    std::lock_guard lock(mu_);
    if (!writeError_.empty()) return Fail(writeError_);
    written_.emplace_back(binary);
    return {};
  }
  void Close() override {
    std::lock_guard lock(mu_);
    closed_ = true;
    cv_.notify_all();
  }

 private:
  Item next() {
    if (closed_) return std::unexpected(ReadError{Kind::kClosed, quorvel::Error("closed")});
    Item item = std::move(script_.front());
    script_.pop_front();
    return item;
  }

  void push(Item item) {
    std::lock_guard lock(mu_);
    script_.push_back(std::move(item));
    cv_.notify_all();
  }

  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<Item> script_;
  std::vector<std::string> written_;
  std::string writeError_;
  bool closed_ = false;
  bool tellWaiting_ = false;
  bool claimWaiting_ = false;
  int waitingReads_ = 0;
};

}  // namespace quorvel::reader::testing
