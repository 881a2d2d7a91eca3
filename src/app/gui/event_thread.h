// SPDX-License-Identifier: GPL-3.0-or-later
// Hands screen changes from any thread to the thread that owns the widgets.
//
// Thread safety: Post may be called from any thread; Detach only on the
// target's own thread.
#pragma once

#include <functional>
#include <mutex>

class QObject;

namespace quorvel::app {

// Hazard: widgets may only be touched on the event thread, but the reader
// calls its hooks on the receive task, which goes on reporting until the
// window's destructor has closed the reader and joined the task, after the
// widgets have started to go. Every hook therefore goes through here: the
// change runs on the target's thread, and not at all once the target has
// been detached.
class EventThread {
 public:
  explicit EventThread(QObject* target);
  EventThread(const EventThread&) = delete;
  EventThread& operator=(const EventThread&) = delete;

  // Runs `change` on the target's thread without waiting for it: at once when
  // called there (which is how changes made during the start take effect
  // before the event loop runs), otherwise queued behind the changes posted
  // before it.
  void post(std::function<void()> change);

  // Drops this and every later post. Call before the target is destroyed;
  // changes already queued die with the target.
  void detach();

 private:
  std::mutex mu_;    // held while posting, so detach cannot slip in between
  QObject* runner_;  // a child of the target that runs the queued changes
};

}  // namespace quorvel::app
