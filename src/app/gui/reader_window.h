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

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_set>
#include <utility>
#include <vector>

#include <QString>
#include <QStringList>
#include <QWidget>

#include "app/gui/attachment_panel.h"
#include "app/gui/desktop_seams.h"
#include "app/gui/inbox_model.h"
#include "app/gui/inbox_watcher.h"
#include "common/env.h"
#include "common/error.h"
#include "common/unique_fd.h"
#include "reader/hooks.h"

class QCheckBox;
class QCloseEvent;
class QFileSystemWatcher;
class QSocketNotifier;
class QLabel;
class QLineEdit;
class QListWidget;
class QTextEdit;
class QPushButton;
class QSplitter;
class QTreeView;

namespace quorvel::app {

class ElidedLabel;
class EventThread;
class InboxFilter;
class TextSearch;

// What the window needs of a started reader.
struct RunningReader {
  std::string outDir{};                 // the inbox directory
  std::string stateDir{};               // the reader's own directory: read marks
  std::string indexDir{};               // the receive side's: the inbox index
  std::string keyFile{};                // shown on the first start
  std::string publicKeyHex{};           // 64 hex digits
  bool newKey = false;                  // this start made the key file
  bool loopback = false;                // the carried nym-client is the loopback stand-in
  std::string weakConfinement{};        // what the confinement lacks here; empty: nothing
  std::function<void()> receiveLoop{};  // run once, on a thread the window joins
  std::function<void()> close{};        // ends the receive loop; called when the window closes
};

// Whether a start failed because another reader holds its directories.
bool heldElsewhere(const Error& err);

// Starts a reader that reports through the given hooks.
using StartFn = std::function<Result<RunningReader>(reader::Hooks)>;

// What the reader that receives into a viewed inbox says of itself.
struct BackgroundReader {
  reader::LinkState link = reader::LinkState::kConnected;
  bool starting = false;       // still starting: not receiving yet
  std::string address{};       // the inbox address; empty while it has none
  std::string publicKeyHex{};  // 64 hex digits
  std::string since{};         // when it started, as shown
  std::string lastArrival{};   // when it last stored a submission, as shown; empty: none yet
  std::string confinement{};   // its line on confinement
  pid_t pid = 0;               // the process whose end ends its receiving; 0: not known
};

// An inbox that another reader may be receiving into. The window views it
// instead of starting a reader of its own when that reader holds the
// directories; viewing needs the paths only and never reads the key.
struct SharedInbox {
  std::string outDir{};    // the inbox directory
  std::string stateDir{};  // the reader's own directory: read marks; watched for the state
  std::string indexDir{};  // the inbox index's directory
  // Whether another reader holds the directories now, asked without taking
  // their locks.
  std::function<bool()> heldByAnother{};
  // What the receiving reader published of itself; nullopt when no live
  // reader did (none runs, or it ended without saying so).
  std::function<std::optional<BackgroundReader>()> readState{};
  // What the viewer's read marks and index go through.
  Env* env = &Env::Default();
};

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
  // successful start, and then shows the window. With a shared inbox set,
  // an inbox another reader holds is viewed instead: `start` is then not
  // called, or its "in use" failure turns into viewing.
  void startWith(const StartFn& start);
  void setSharedInbox(SharedInbox inbox);
  // Whether the window views an inbox another reader receives into.
  bool viewing() const { return viewing_; }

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
  // Asks before a submission's files are deleted: `text` says what goes,
  // `files` are their names as shown. True to delete. A warning dialog
  // until set.
  using DeleteConfirm =
      std::function<bool(QWidget* parent, const QString& text, const QStringList& files)>;
  void setDeleteConfirm(DeleteConfirm confirm);

  // Marks the selected submission new again.
  void markSelectedNew();
  // Deletes the selected submission's files, index line and read mark after
  // the confirmation, and says what could not be removed.
  void deleteSelected();
  // Holds the search at the whole texts; for tests.
  void setSearchHold(std::function<void()> hold);

 signals:
  // A search went through every text; `found` submissions matched.
  void searchFinished(int found);

 public:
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
  // A submission this run stored: the name of its text file and the row's
  // text made from the store's preview.
  void onSubmission(const std::string& name, const QString& preview);
  // `row` of the inbox model, not of the list's order.
  void showSubmission(int row);
  // The inbox model's row of the list's current row, or -1.
  int currentRow() const;
  void refreshShown();
  void updateNewCount(int count);
  // Closes the reader for good: also one being started again.
  void closeReader();
  // Closes the running reader and waits for its receive loop.
  void closeReaderOnly();
  // Takes over a started reader and runs its receive loop.
  void adoptReader(RunningReader running);

  // Search, "new only" and delete (reader_window_inbox.cc).
  QWidget* makeListTools();
  void setUpList();
  // Once the list has its model.
  void sizeColumns();
  void search(const QString& query);
  void searchArrivals();
  void takeFound(std::uint64_t run, std::vector<std::string> keys, bool done);
  // Runs a change of the list's rows that may move its selection by itself:
  // what the selection moves to was not chosen, so it is not opened.
  template <class F>
  void quietly(F change) {
    const bool outer = std::exchange(rescanning_, true);
    change();
    rescanning_ = outer;
  }

  // Alarms that stay until they are dealt with (reader_window_alarms.cc).
  QWidget* makeBanners();
  void onLink(reader::LinkState state, const QString& text);
  void onAddressChanged(const QString& previous, const QString& current);
  // Closes the reader that stopped and starts a new one off the event
  // thread; the outcome comes back through adoptRestart.
  void tryAgain();
  void adoptRestart();
  // Starts a reader off the event thread; adoptRestart takes the outcome.
  void restart();

  // Viewing an inbox another reader receives into (reader_window_view.cc).
  void view();
  // Reads the receiving reader's state again and shows it.
  void refreshBackground();
  void showBackground(const BackgroundReader& state);
  // Learns of the end of process `pid` without polling for it.
  void watchEnd(pid_t pid);
  void receiveHere();
  // The outcome of "Receive here": receiving, or still viewing.
  void takeOverFromViewing(Result<RunningReader> running);
  // A content-free notification when the viewed inbox has more new
  // submissions than before.
  void notifyViewedArrivals();
  // The inbox's list, search and watch.
  void openInbox(const std::string& outDir, const std::string& stateDir,
                 const std::string& indexDir, Env& env = Env::Default());
  // What the window shows of a reader it started.
  void showReader(const RunningReader& running);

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
  QTreeView* list_;
  QLineEdit* search_;
  QCheckBox* newOnly_;
  QPushButton* delete_;
  QLabel* searchStatus_;
  InboxFilter* filter_ = nullptr;  // made with inbox_
  std::unique_ptr<TextSearch> searcher_;
  std::function<void()> searchHold_;
  std::uint64_t searchRun_ = 0;  // the open search; 0 for none
  int found_ = 0;
  std::unordered_set<std::string> searched_;  // keys the open search has been given
  DeleteConfirm deleteConfirm_;
  std::string indexDir_;  // the inbox index's directory; empty: none
  QTextEdit* content_;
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
  QWidget* confineBanner_ = nullptr;  // for the whole run: the kernel does not change
  QLabel* confineText_ = nullptr;
  QString newAddress_;
  std::optional<SharedInbox> shared_;
  bool viewing_ = false;
  QPushButton* receiveHere_ = nullptr;
  QFileSystemWatcher* stateWatch_ = nullptr;
  QSocketNotifier* endWatch_ = nullptr;  // the receiving reader's pidfd
  pid_t watchedPid_ = 0;
  fs::UniqueFd endFd_;
  bool backgroundEnded_ = false;    // the end was shown
  bool backgroundStopped_ = false;  // its stop was shown
  std::string backgroundAddress_;   // the last address it published
  int viewedNewCount_ = -1;         // new submissions last counted; -1 before the first reading
  bool stopped_ = false;
  bool closed_ = false;
  std::thread restarter_;
  std::mutex restartMu_;
  std::optional<Result<RunningReader>> restarted_;  // under restartMu_, until adopted
  bool rescanning_ = false;           // the list's selection moves by itself meanwhile
  std::vector<std::string> arrived_;  // text files reported, not yet notified
};

}  // namespace quorvel::app
