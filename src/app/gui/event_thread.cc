#include "app/gui/event_thread.h"

#include <utility>

#include <QMetaObject>
#include <QObject>

namespace quorvel::app {

void EventThread::post(std::function<void()> change) {
  std::lock_guard lock(mu_);
  if (target_ == nullptr) return;
  QMetaObject::invokeMethod(target_, std::move(change));
}

void EventThread::detach() {
  std::lock_guard lock(mu_);
  target_ = nullptr;
}

}  // namespace quorvel::app
