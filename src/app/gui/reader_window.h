// SPDX-License-Identifier: GPL-3.0-or-later
// The reader's desktop window: the whole inbox with new and read
// submissions, the selected one's text and attachments, the public key and
// the inbox address at hand, the connection state on its own line and the
// run's events below.
//
// Thread safety: a ReaderWindow lives on the event thread. The hooks it makes
// may be called from any thread, also after the window is gone; everything
// else runs on the event thread.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <QString>
#include <QWidget>

#include "app/gui/attachment_panel.h"
#include "app/gui/desktop_seams.h"
#include "app/gui/inbox_model.h"
#include "app/gui/inbox_watcher.h"
#include "common/error.h"
#include "reader/hooks.h"

class QCloseEvent;
class QLabel;
class QListView;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QSplitter;

namespace quorvel::app {

class ElidedLabel;
class EventThread;

// What the window needs of a started reader.
struct RunningReader {
  std::string outDir{};                 // the inbox directory
  std::string stateDir{};               // the reader's own directory: index and read marks
  std::string keyFile{};                // shown on the first start
  std::string publicKeyHex{};           // 64 hex digits
  bool newKey = false;                  // this start made the key file
  bool loopback = false;                // the carried nym-client is the loopback stand-in
  std::function<void()> receiveLoop{};  // run once, on a thread the window joins
  std::function<void()> close{};        // ends the receive loop; called when the window closes
};

// Starts a reader that reports through the given hooks.
using StartFn = std::function<Result<RunningReader>(reader::Hooks)>;

class ReaderWindow : public QWidget {
  Q_OBJECT

 public:
  explicit ReaderWindow(QWidget* parent = nullptr);
  // Closes the reader and waits for the receive loop when no close did.
  ~ReaderWindow() override;

  // Hooks that show each reader event in this window.
  reader::Hooks makeHooks();

  // Calls `start` with this window's hooks while the window stays hidden,
  // shows the outcome and the inbox, starts the receive loop after a
  // successful start, and then shows the window.
  void startWith(const StartFn& start);

  // Seams: the desktop's programs, the warning before an attachment opens,
  // and notifications (none until set).
  void setOpener(std::unique_ptr<DesktopOpener> opener);
  void setViewer(std::unique_ptr<AttachmentViewer> viewer);
  void setOpenWarning(AttachmentPanel::Warning warning);
  void setFolderWarning(std::function<bool(QWidget* parent)> warning);
  // How a failure the operator must see is shown besides its event; a
  // message box until set.
  using FailureBox =
      std::function<void(QWidget* parent, const QString& title, const QString& text)>;
  void setFailureBox(FailureBox box);
  void setNotifier(std::unique_ptr<Notifier> notifier);

  // Marks the selected submission new again.
  void markSelectedNew();

  // Whether receiving stopped for good in this run and was not started
  // again: the run then ends with status 1, as the console's does.
  bool stoppedForGood() const { return stopped_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void setStatus(const QString& text);
  void addEvent(const QString& text);
  void showInbox(const RunningReader& running);
  // Takes in what the inbox watcher read.
  void applyUpdate(InboxUpdate update);
  void notifyArrivals();
  void onSubmission(const std::string& name);
  void showSubmission(int row);
  void refreshShown();
  void updateNewCount(int count);
  // Closes the reader for good: also one being started again.
  void closeReader();
  // Closes the running reader and waits for its receive loop.
  void closeReaderOnly();
  // Takes over a started reader and runs its receive loop.
  void adoptReader(RunningReader running);

  // Alarms that stay until they are dealt with (reader_window_alarms.cc).
  QWidget* makeBanners();
  void onLink(reader::LinkState state, const QString& text);
  void onAddressChanged(const QString& previous, const QString& current);
  // Closes the reader that stopped and starts a new one off the event
  // thread; the outcome comes back through adoptRestart.
  void tryAgain();
  void adoptRestart();

  std::shared_ptr<EventThread> eventThread_;
  InboxModel* inbox_ = nullptr;  // made by startWith
  QLabel* statusLabel_;
  QLabel* newCountLabel_;
  ElidedLabel* keyLabel_;
  QPushButton* copyKey_;
  ElidedLabel* addrLabel_;
  QPushButton* copyAddr_;
  QLabel* loopbackNotice_;
  QLabel* newKeyNotice_;
  QLabel* outDirLabel_;
  QListView* list_;
  QPlainTextEdit* content_;
  AttachmentPanel* attachments_;
  QListWidget* events_;
  QSplitter* split_;
  QLabel* contentNotice_;
  std::unique_ptr<InboxWatcher> watcher_;
  std::unique_ptr<Notifier> notifier_;
  std::optional<StoredSubmission> shown_;  // in the content pane
  std::function<void()> closeReader_;      // set only by a successful start
  std::thread receiver_;
  StartFn start_;  // kept for "Try again"
  FailureBox failureBox_;
  QWidget* stopBanner_ = nullptr;
  QLabel* stopText_ = nullptr;
  QPushButton* tryAgain_ = nullptr;
  QWidget* addressBanner_ = nullptr;
  QLabel* addressText_ = nullptr;
  QString newAddress_;
  bool stopped_ = false;
  bool closed_ = false;
  std::thread restarter_;
  std::mutex restartMu_;
  std::optional<Result<RunningReader>> restarted_;  // under restartMu_, until adopted
  bool rescanning_ = false;           // the list's selection moves by itself meanwhile
  std::vector<std::string> arrived_;  // text files reported, not yet notified
};

}  // namespace quorvel::app
