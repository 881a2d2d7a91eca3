// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/gui/event_thread.h"

#include <utility>

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QThread>

#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void* addr);
extern "C" void __tsan_release(void* addr);
#endif

namespace quorvel::app {

namespace {

// Qt's event queue orders a post before the event's delivery, or before its
// drop when the receiver goes first, under a lock that ThreadSanitizer cannot
// see: Qt's libraries are not instrumented and QMutex waits on futexes
// directly. These two tell it of exactly that hand-over of one event and of
// nothing else, so a race inside a change is still found.
void handOver([[maybe_unused]] QEvent* event) {
#if defined(__SANITIZE_THREAD__)
  __tsan_release(event);
#endif
}
void takeOver([[maybe_unused]] QEvent* event) {
#if defined(__SANITIZE_THREAD__)
  __tsan_acquire(event);
#endif
}

QEvent::Type changeEventType() {
  static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

// One change on its way to the target's thread.
class ChangeEvent : public QEvent {
 public:
  explicit ChangeEvent(std::function<void()> change)
      : QEvent(changeEventType()), change_(std::move(change)) {}
  ~ChangeEvent() override { takeOver(this); }  // dropped unrun, or after running

  void run() { change_(); }

 private:
  std::function<void()> change_;
};

// Runs the changes posted to it. A child of the target, so the changes still
// queued are dropped when the target is destroyed.
class ChangeRunner : public QObject {
 public:
  using QObject::QObject;

  bool event(QEvent* event) override {
    takeOver(event);  // before anything reads it; no effect on other events
    if (event->type() != changeEventType()) return QObject::event(event);
    static_cast<ChangeEvent*>(event)->run();
    return true;
  }
};

}  // namespace

EventThread::EventThread(QObject* target) : runner_(new ChangeRunner(target)) {}

void EventThread::post(std::function<void()> change) {
  std::lock_guard lock(mu_);
  if (runner_ == nullptr) return;
  if (QThread::currentThread() == runner_->thread()) {
    change();
    return;
  }
  auto* event = new ChangeEvent(std::move(change));
  handOver(event);
  QCoreApplication::postEvent(runner_, event);
}

void EventThread::detach() {
  std::lock_guard lock(mu_);
  runner_ = nullptr;
}

}  // namespace quorvel::app
