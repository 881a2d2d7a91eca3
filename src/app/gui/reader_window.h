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
#include <optional>
#include <string>
#include <thread>

#include <QString>
#include <QWidget>

#include "app/gui/attachment_panel.h"
#include "app/gui/desktop_seams.h"
#include "app/gui/inbox_model.h"
#include "common/error.h"
#include "reader/config.h"

class QCloseEvent;
class QFileSystemWatcher;
class QLabel;
class QListView;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QTimer;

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
  void setNotifier(std::unique_ptr<Notifier> notifier);

  // Marks the selected submission new again.
  void markSelectedNew();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void setStatus(const QString& text);
  void addEvent(const QString& text);
  void showInbox(const RunningReader& running);
  // Scans the inbox again after `delayMs` at the latest; requests made
  // meanwhile share that scan.
  void requestRescan(int delayMs);
  void rescan();
  void onSubmission(const QString& name);
  void showSubmission(int row);
  void refreshShown();
  void updateNewCount(int count);
  void closeReader();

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
  QFileSystemWatcher* watcher_;
  QTimer* rescanTimer_;
  std::unique_ptr<Notifier> notifier_;
  std::optional<StoredSubmission> shown_;  // in the content pane
  std::function<void()> closeReader_;      // set only by a successful start
  std::thread receiver_;
  bool rescanning_ = false;  // the list's selection moves by itself meanwhile
  bool arrived_ = false;     // a submission arrived since the last scan
};

}  // namespace quorvel::app
