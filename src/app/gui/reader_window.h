// The reader's desktop window: status line, inbox address and directory, the
// submissions of this run and the text of the selected one.
//
// Thread safety: a ReaderWindow lives on the event thread. The hooks it makes
// may be called from any thread, also after the window is gone; everything
// else runs on the event thread.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <QString>
#include <QWidget>

#include "app/gui/submission_model.h"
#include "common/error.h"
#include "reader/config.h"

class QCloseEvent;
class QLabel;
class QLineEdit;
class QListView;
class QPlainTextEdit;
class QSplitter;

namespace quorvel::app {

class EventThread;

// What the window needs of a started reader.
struct RunningReader {
  std::string outDir;                 // shown to the user
  std::function<void()> receiveLoop;  // run once, on a thread of its own
  std::function<void()> close;        // called when the window closes
};

// Starts a reader that reports through the given hooks.
using StartFn = std::function<Result<RunningReader>(reader::Hooks)>;

class ReaderWindow : public QWidget {
  Q_OBJECT

 public:
  explicit ReaderWindow(QWidget* parent = nullptr);
  ~ReaderWindow() override;

  // Hooks that show each reader event in this window.
  reader::Hooks makeHooks();

  // Calls `start` with this window's hooks while the window stays hidden,
  // shows the outcome, starts the receive loop after a successful start, and
  // then shows the window.
  void startWith(const StartFn& start);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void setStatus(const QString& text);
  void addSubmission(SubmissionEntry entry);
  void showSubmission(int row);

  std::shared_ptr<EventThread> eventThread_;
  SubmissionModel* submissions_;
  QLabel* statusLabel_;
  QLineEdit* addrEntry_;
  QLabel* outDirLabel_;
  QListView* list_;
  QPlainTextEdit* content_;
  QSplitter* split_;
  std::function<void()> closeReader_;  // set only by a successful start
};

}  // namespace quorvel::app
