// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/gui/reader_window.h"

#include <pthread.h>

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QDateTime>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTextEdit>
#include <QTreeView>
#include <QVBoxLayout>

#include "app/gui/elided_label.h"
#include "app/gui/event_thread.h"
#include "app/gui/folder_warning.h"
#include "app/gui/inbox_filter.h"
#include "app/gui/shown_time.h"
#include "app/gui/text_direction.h"
#include "app/gui/text_search.h"
#include "app/gui/text_start.h"
#include "app/gui/window_parts.h"
#include "common/fs.h"
#include "common/path.h"
#include "common/quote.h"

namespace quorvel::app {

namespace {

// The start of a message the content pane shows: enough for any letter,
// and laid out in a moment however the source shaped it.
constexpr std::size_t kShownBytes = std::size_t{256} * 1024;
// Events kept in the list; older ones go, so that a flood of them costs a
// bounded amount of memory and layout.
constexpr int kMaxEvents = 1000;

// The pane lays out a paragraph whole, and one of 256 KiB takes it longer
// than a stall may last; it lays out a few paragraphs per round of events.
// So a line longer than kBlockChars becomes paragraphs: at its next space,
// where it would wrap anyway, or at twice the length when it has no space.
constexpr qsizetype kBlockChars = qsizetype{8} * 1024;
QString inBlocks(QString text) {
  qsizetype run = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c == u'\n') {
      run = 0;
    } else if (++run > kBlockChars && c == u' ') {
      text[i] = u'\n';
      run = 0;
    } else if (run > 2 * kBlockChars && !c.isLowSurrogate()) {
      text.insert(i, u'\n');
      run = 0;
    }
  }
  return text;
}

// A sender's text in the pane, made safe to show and cut into blocks, each
// paragraph in the direction its own text asks for. That is read from the
// bytes as sent: a mark at a paragraph's start says how its writer meant it
// to read, and the pane shows the mark itself only as "<U+200F>".
void showMessage(QTextEdit* pane, std::string_view bytes) {
  QString text;
  std::vector<Qt::LayoutDirection> directions;
  for (std::size_t start = 0;;) {
    const std::size_t end = bytes.find('\n', start);
    const std::string_view paragraph = bytes.substr(start, end - start);
    const QString blocks = inBlocks(fromBytes(MessageSafe(paragraph)));
    directions.insert(directions.end(), blocks.count(QLatin1Char('\n')) + 1,
                      ParagraphDirection(fromBytes(paragraph)));
    text += blocks;
    if (end == std::string_view::npos) break;
    text += QLatin1Char('\n');
    start = end + 1;
  }
  pane->setPlainText(text);
  SetParagraphDirections(*pane->document(), directions, pane->layoutDirection());
}

QString sizeText(std::uint64_t bytes) {
  return QLocale::c().formattedDataSize(static_cast<qint64>(bytes));
}

QString newCountText(int count) {
  //: The count beside the title. A submission is one message a source
  //: sent, with its attachments; new ones have not been opened yet.
  if (count == 0) return ReaderWindow::tr("No new submissions");
  //: The count beside the title, of submissions not opened yet.
  return ReaderWindow::tr("%n new submission(s)", nullptr, count);
}

}  // namespace

ReaderWindow::ReaderWindow(QWidget* parent)
    : QWidget(parent),
      eventThread_(std::make_shared<EventThread>(this)),
      //: The connection's state, while the reader starts.
      statusLabel_(plainLabel(tr("Starting..."), "statusLabel", this)),
      newCountLabel_(plainLabel(QString(), "newCountLabel", this)),
      keyLabel_(new ElidedLabel(this)),
      copyKey_(button(tr("Copy &key"), "copyKey", tr("Copy public key"), this)),
      addrLabel_(new ElidedLabel(this)),
      //: The inbox address is the Nym address sources send their submissions to.
      copyAddr_(button(tr("Copy &address"), "copyAddr", tr("Copy inbox address"), this)),
      loopbackNotice_(plainLabel(QString(), "loopbackNotice", this)),
      newKeyNotice_(plainLabel(QString(), "newKeyNotice", this)),
      outDirLabel_(plainLabel(QString(), "outDirLabel", this)),
      list_(new QTreeView),
      search_(new QLineEdit),
      newOnly_(new QCheckBox(tr("Ne&w only"))),
      delete_(button(tr("&Delete..."), "deleteSubmission", tr("Delete submission"), this)),
      searchStatus_(plainLabel(QString(), "searchStatus", this)),
      content_(new QTextEdit),
      attachments_(new AttachmentPanel),
      events_(new QListWidget),
      split_(new QSplitter(Qt::Horizontal)),
      contentNotice_(plainLabel(QString(), "contentNotice", this)) {
  //: The program's name; kept as it is unless a script needs it written otherwise.
  setWindowTitle(tr("Quorvel Reader"));
  resize(900, 560);

  QLabel* title = plainLabel(tr("Quorvel Reader"), "titleLabel", this);
  QFont bold = title->font();
  bold.setBold(true);
  title->setFont(bold);
  title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

  statusLabel_->setWordWrap(true);
  statusLabel_->setAccessibleName(tr("Connection"));
  newCountLabel_->setAccessibleName(tr("New submissions"));
  updateNewCount(0);

  // The key and the address are shown whole or with their middle elided,
  // never cut at the end, and the Copy buttons copy them whole.
  const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  keyLabel_->setObjectName("keyLabel");
  keyLabel_->setFont(fixed);
  keyLabel_->setAccessibleName(tr("Public key"));
  keyLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  addrLabel_->setObjectName("addrLabel");
  addrLabel_->setFont(fixed);
  addrLabel_->setAccessibleName(tr("Nym inbox address"));
  addrLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  addrLabel_->setFullText(tr("(appears here once connected)"));
  copyKey_->setEnabled(false);
  copyAddr_->setEnabled(false);
  connect(copyKey_, &QPushButton::clicked, this,
          [this] { QGuiApplication::clipboard()->setText(keyLabel_->fullText()); });
  connect(copyAddr_, &QPushButton::clicked, this,
          [this] { QGuiApplication::clipboard()->setText(addrLabel_->fullText()); });
  for (QLabel* notice : {loopbackNotice_, newKeyNotice_}) {
    notice->setWordWrap(true);
    notice->setVisible(false);
    notice->setTextInteractionFlags(Qt::TextSelectableByMouse);
  }
  //: Names for screen readers: the notice that this build receives only on
  //: this machine (through a test stand-in for the Nym network)...
  loopbackNotice_->setAccessibleName(tr("Loopback notice"));
  //: ...the notice that a new secret key was made and must be backed up...
  newKeyNotice_->setAccessibleName(tr("New key notice"));
  //: ...and the folder where submissions are stored.
  outDirLabel_->setAccessibleName(tr("Inbox folder"));

  setUpList();

  contentNotice_->setWordWrap(true);
  // Read in full or not at all: the text pane below gives way first.
  contentNotice_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
  contentNotice_->setVisible(false);
  contentNotice_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  contentNotice_->setAccessibleName(tr("About this submission"));
  contentNotice_->setFrameShape(QFrame::StyledPanel);

  content_->setObjectName("content");
  content_->setReadOnly(true);
  content_->setAcceptRichText(false);
  content_->setUndoRedoEnabled(false);
  content_->setLineWrapMode(QTextEdit::WidgetWidth);
  content_->setWordWrapMode(QTextOption::WordWrap);
  attachments_->setObjectName("attachmentPanel");
  failureBox_ = showFailure;
  connect(attachments_, &AttachmentPanel::failed, this, [this](const QString& text) {
    //: An entry of the Events list; %1 is the cause, as the system gave it.
    addEvent(tr("error: %1").arg(text));
    if (failureBox_) failureBox_(this, tr("Quorvel Reader"), text);
  });

  events_->setObjectName("events");
  events_->setSelectionMode(QAbstractItemView::NoSelection);
  events_->setFocusPolicy(Qt::StrongFocus);
  // One line per event, all of one height: a long history costs nothing to
  // lay out again when an event is added.
  events_->setWordWrap(false);
  events_->setUniformItemSizes(true);

  auto* keys = new QGridLayout;
  //: The key sources encrypt their submissions to.
  QLabel* keyCaption = plainLabel(tr("Public key"), "keyCaption", this);
  //: The address on the Nym mixnet (the network that hides who sends)
  //: that sources send their submissions to. Nym is a name.
  QLabel* addrCaption = plainLabel(tr("Nym inbox address"), "addrCaption", this);
  keyCaption->setBuddy(copyKey_);
  addrCaption->setBuddy(copyAddr_);
  keys->addWidget(keyCaption, 0, 0);
  keys->addWidget(keyLabel_, 0, 1);
  keys->addWidget(copyKey_, 0, 2);
  keys->addWidget(addrCaption, 1, 0);
  keys->addWidget(addrLabel_, 1, 1);
  keys->addWidget(copyAddr_, 1, 2);
  keys->setColumnStretch(1, 1);

  auto* titleRow = new QHBoxLayout;
  titleRow->addWidget(title);
  titleRow->addStretch(1);
  titleRow->addWidget(newCountLabel_);
  auto* topPane = new QWidget;
  auto* top = new QVBoxLayout(topPane);
  top->setContentsMargins(0, 0, 0, 0);
  top->addWidget(makeBanners());
  top->addWidget(statusLabel_);
  top->addLayout(keys);
  top->addWidget(loopbackNotice_);
  top->addWidget(newKeyNotice_);
  top->addWidget(outDirLabel_);

  auto* right = new QSplitter(Qt::Vertical);
  right->setObjectName("contentSplit");
  right->setChildrenCollapsible(false);
  auto* contentPane = new QWidget;
  auto* contentLayout = new QVBoxLayout(contentPane);
  contentLayout->setContentsMargins(0, 0, 0, 0);
  contentLayout->addWidget(contentNotice_);
  contentLayout->addWidget(content_, 1);
  QWidget* contentHeaded = headedPane(tr("Content"), "contentHeading", contentPane);
  content_->setAccessibleName(tr("Content"));
  right->addWidget(contentHeaded);
  right->addWidget(attachments_);
  right->setSizes({7000, 3000});

  split_->setObjectName("split");
  split_->setChildrenCollapsible(false);
  split_->addWidget(makeListTools());
  split_->addWidget(right);
  // Until the divider is dragged these act as weights, not pixels: the panes
  // share any width 55 to 45, so that the list's columns, the attachment
  // count among them, fit at the window's first size with room for the
  // text. Small values would be raised to the panes' minimum widths and
  // lose the ratio.
  split_->setSizes({5500, 4500});

  // The lists keep at least their minimum height and take what the texts
  // above them leave; those are scrolled rather than cut off when both do
  // not fit.
  auto* main = new ModestSplitter(Qt::Vertical);
  main->setObjectName("eventSplit");
  main->setChildrenCollapsible(false);
  main->addWidget(split_);
  main->addWidget(headedPane(tr("Events"), "eventsHeading", events_));
  main->setSizes({8000, 2000});

  auto* root = new QVBoxLayout(this);
  root->addLayout(titleRow, 0);
  root->addWidget(new FittingScrollArea(topPane), 0);
  root->addWidget(main, 1);

  setTabOrder(list_, content_);
  setTabOrder(content_, attachments_);
  connect(attachments_, &AttachmentPanel::eventOccurred, this, &ReaderWindow::addEvent);
}

ReaderWindow::~ReaderWindow() {
  eventThread_->detach();
  searcher_.reset();
  watcher_.reset();
  closeReader();
}

void ReaderWindow::setOpener(std::unique_ptr<DesktopOpener> opener) {
  attachments_->setOpener(std::move(opener));
}

void ReaderWindow::setViewer(std::unique_ptr<AttachmentViewer> viewer) {
  attachments_->setViewer(std::move(viewer));
}

void ReaderWindow::setOpenWarning(AttachmentPanel::Warning warning) {
  attachments_->setWarning(std::move(warning));
}

void ReaderWindow::setFolderWarning(std::function<bool(QWidget*)> warning) {
  attachments_->setFolderWarning(std::move(warning));
}

void ReaderWindow::setFailureBox(FailureBox box) { failureBox_ = std::move(box); }

void ReaderWindow::setNotifier(std::unique_ptr<Notifier> notifier) {
  notifier_ = std::move(notifier);
}

reader::Hooks ReaderWindow::makeHooks() {
  // Each event is turned into display values on the calling thread, and
  // only the widget change is posted.
  namespace event = reader::event;
  std::shared_ptr<EventThread> events = eventThread_;
  auto show = reader::Overload{
      [this, events](const event::Log& e) {
        events->post([this, text = shown(e.line)] { addEvent(text); });
      },
      [this, events](const event::Address& e) {
        events->post([this, text = shown(e.address)] {
          addrLabel_->setFullText(text);
          addrLabel_->setEnabled(true);
          addrLabel_->setToolTip(QString());
          copyAddr_->setEnabled(true);
          //: An entry of the Events list. The inbox address is the Nym address
          //: sources send their submissions to; %1 is that address.
          addEvent(tr("Inbox address: %1").arg(text));
          setStatus(linkText(reader::LinkState::kConnected, {}));
        });
      },
      [this, events](const event::Text& e) {
        events->post([this, name = path::Base(e.path), preview = previewLine(e.preview)] {
          onSubmission(name, preview);
        });
      },
      [this, events](const event::Attachment& e) {
        events->post([this, name = shown(path::Base(e.path)), size = e.size] {
          //: An entry of the Events list: %1 is the file's name, %2 its size in bytes.
          addEvent(tr("Attachment saved: %1 (%2 bytes)", nullptr, pluralCount(size))
                       .arg(name, QString::number(size)));
        });
      },
      [this, events](const event::Failure& e) {
        events->post(
            [this, cause = shown(e.error.message())] { addEvent(tr("error: %1").arg(cause)); });
      },
      [this, events](const event::Link& e) {
        events->post(
            [this, state = e.state, text = linkText(e.state, e.detail)] { onLink(state, text); });
      },
      [this, events](const event::AddressChanged& e) {
        events->post([this, previous = shown(e.previous), current = shown(e.current)] {
          onAddressChanged(previous, current);
        });
      },
      [](const event::Stored&) {},
      [](const event::Started&) {},
      [](const event::Ended&) {},
  };
  return reader::Hooks{[show](const reader::Event& e) { std::visit(show, e); }};
}

void ReaderWindow::startWith(const StartFn& start) {
  start_ = start;
  // Viewed when another reader holds the directories, also when it took
  // them between the look and the start.
  bool viewInstead = shared_ && shared_->heldByAnother && shared_->heldByAnother();
  if (!viewInstead) {
    Result<RunningReader> running = start(makeHooks());
    if (running) {
      showInbox(*running);
      adoptReader(std::move(*running));
    } else if (shared_ && heldElsewhere(running.error())) {
      viewInstead = true;
    } else {
      //: %1 is the cause, as the system gave it.
      const QString text = tr("Failed to start: %1").arg(shown(running.error().message()));
      setStatus(text);
      addEvent(text);
    }
  }
  if (viewInstead) view();
  show();
  events_->scrollToBottom();  // the start's events came in while there was nothing to scroll
}

void ReaderWindow::adoptReader(RunningReader running) {
  closeReader_ = std::move(running.close);
  if (running.receiveLoop) {
    receiver_ = std::thread(std::move(running.receiveLoop));
    // Named for ps -L, top -H and a debugger.
    (void)::pthread_setname_np(receiver_.native_handle(), "qv-receive");
  }
}

void ReaderWindow::showInbox(const RunningReader& running) {
  showReader(running);
  openInbox(running.outDir, running.stateDir, running.indexDir);
}

void ReaderWindow::showReader(const RunningReader& running) {
  //: %1 is the inbox folder, where messages and attachments are stored.
  outDirLabel_->setText(tr("Submissions saved to: %1").arg(shown(running.outDir)));
  keyLabel_->setFullText(shown(running.publicKeyHex));
  copyKey_->setEnabled(!running.publicKeyHex.empty());
  if (running.loopback) {
    //: A warning. nym-client is the program that connects to the Nym mixnet,
    //: the network that hides who sends; the loopback stand-in is a test
    //: replacement for it, so nothing from the outside arrives.
    loopbackNotice_->setText(
        tr("This build carries the loopback stand-in for nym-client: submissions travel only on "
           "this machine, not through the mixnet."));
    loopbackNotice_->setVisible(true);
  }
  if (running.newKey) {
    //: A warning. %1 is the file of the new secret key; quorvel-server is the
    //: program that hands the public key to sources.
    newKeyNotice_->setText(
        tr("A new key was made and saved to %1. Losing this file loses every submission sent to "
           "its public key: back it up now to a safe place, then deploy the public key above in "
           "quorvel-server.")
            .arg(shown(running.keyFile)));
    newKeyNotice_->setVisible(true);
  }

  if (!running.weakConfinement.empty()) {
    //: A warning. Confinement is the sandbox the receiving part runs in
    //: (Landlock, seccomp); %1 says what it lacks. -require-confinement is a
    //: command-line option and stays as it is.
    confineText_->setText(
        tr("Weak confinement: %1. A newer kernel closes this; -require-confinement refuses to run "
           "like this.")
            .arg(QString::fromStdString(running.weakConfinement)));
    confineBanner_->setVisible(true);
  }
}

void ReaderWindow::openInbox(const std::string& outDir, const std::string& stateDir,
                             const std::string& indexDir, Env& env) {
  attachments_->setPrivateDirs({stateDir});
  indexDir_ = indexDir;
  inbox_ = new InboxModel(outDir, stateDir, indexDir, this, env);
  connect(inbox_, &InboxModel::newCountChanged, this, &ReaderWindow::updateNewCount);
  filter_ = new InboxFilter(inbox_, this);
  list_->setModel(filter_);
  sizeColumns();
  connect(list_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
    delete_->setEnabled(currentRow() >= 0);
    // Rows removed under the selection move it to a neighbour that nobody
    // chose to open: that one stays new.
    if (!rescanning_) showSubmission(currentRow());
  });
  std::shared_ptr<EventThread> events = eventThread_;
  searcher_ = std::make_unique<TextSearch>(
      outDir, [this, events](std::uint64_t run, std::vector<std::string> keys, bool done) {
        auto held = std::make_shared<std::vector<std::string>>(std::move(keys));
        events->post([this, run, held, done] { takeFound(run, std::move(*held), done); });
      });
  if (searchHold_) searcher_->setBeforeWholeTexts(searchHold_);
  watcher_ = std::make_unique<InboxWatcher>(outDir, indexDir, [this, events](InboxUpdate update) {
    auto held = std::make_shared<InboxUpdate>(std::move(update));
    events->post([this, held] { applyUpdate(std::move(*held)); });
  });
}

void ReaderWindow::applyUpdate(InboxUpdate update) {
  if (inbox_ == nullptr) return;
  rescanning_ = true;
  if (update.all) {
    inbox_->replaceAll(std::move(*update.all));
  } else {
    inbox_->applyChanges(std::move(update.seconds));
  }
  rescanning_ = false;
  if (update.error) addEvent(tr("error: %1").arg(shown(update.error->message())));
  refreshShown();
  searchArrivals();
  notifyArrivals();
  if (viewing_) notifyViewedArrivals();
}

void ReaderWindow::notifyArrivals() {
  if (arrived_.empty() || inbox_ == nullptr) return;
  // Once the list holds what arrived, so that the count includes it.
  const bool listed = std::any_of(arrived_.begin(), arrived_.end(),
                                  [this](const std::string& key) { return inbox_->contains(key); });
  if (!listed) return;
  arrived_.clear();
  // Only what arrives unseen: the window hidden, minimised or behind another.
  const bool inView = isVisible() && !isMinimized() && isActiveWindow();
  if (notifier_ && !inView) notifier_->submissionArrived(inbox_->newCount());
}

void ReaderWindow::onSubmission(const std::string& name, const QString& preview) {
  //: An entry of the Events list; %1 is the name of the submission's text file.
  addEvent(tr("New submission: %1").arg(shown(name)));
  if (inbox_ != nullptr) inbox_->takePreview(name, preview);
  arrived_.push_back(name);
  notifyArrivals();
}

void ReaderWindow::closeEvent(QCloseEvent* event) {
  closeReader();
  event->accept();
}

void ReaderWindow::closeReader() {
  closed_ = true;
  // A start under way is waited for, and what it started closed at once.
  if (restarter_.joinable()) restarter_.join();
  std::optional<Result<RunningReader>> restarted;
  {
    std::lock_guard lock(restartMu_);
    restarted = std::exchange(restarted_, std::nullopt);
  }
  if (restarted && *restarted && (*restarted)->close) (*restarted)->close();
  closeReaderOnly();
}

void ReaderWindow::closeReaderOnly() {
  if (auto close = std::exchange(closeReader_, nullptr)) close();
  if (receiver_.joinable()) receiver_.join();
}

void ReaderWindow::setStatus(const QString& text) { statusLabel_->setText(text); }

void ReaderWindow::addEvent(const QString& text) {
  const QString time = EventTime(QDateTime::currentDateTime());
  const QScrollBar* bar = events_->verticalScrollBar();
  const bool atEnd = bar->value() == bar->maximum();
  while (events_->count() >= kMaxEvents) delete events_->takeItem(0);
  auto* item = new QListWidgetItem(time + QStringLiteral("  ") + text, events_);
  item->setToolTip(item->text());
  // Follows the newest event unless the operator scrolled back.
  if (atEnd) events_->scrollToBottom();
}

void ReaderWindow::updateNewCount(int count) { newCountLabel_->setText(newCountText(count)); }

void ReaderWindow::markSelectedNew() {
  if (inbox_ == nullptr) return;
  const int row = currentRow();
  if (Status saved = inbox_->setNew(row, true); !saved) {
    addEvent(tr("error: %1").arg(shown(saved.error().message())));
  }
}

void ReaderWindow::showSubmission(int row) {
  const StoredSubmission* s = inbox_ == nullptr ? nullptr : inbox_->at(row);
  if (s == nullptr) return;
  shown_ = *s;
  quietly([&] { filter_->setPinned(s->key); });
  QStringList notes;
  std::vector<std::string> files = s->attachments;
  if (!s->wholeText.empty()) {
    //: %1 is the name of the file that keeps everything the source sent.
    notes << tr("Not stored whole: part of what the source sent (attachments over the limit, a "
                "block that did not decode or could not be written, or text outside the "
                "attachments) is only in the whole submission text, kept in %1. It is listed with "
                "the attachments.")
                 .arg(shown(s->wholeText));
    files.push_back(s->wholeText);
  }
  if (s->text.empty()) {
    content_->setPlainText(s->counter < 0
                               ? tr("These files share a time stamp with several "
                                    "submissions; which one they belong to is not known.")
                               : tr("The text file of this submission was deleted."));
  } else {
    const std::string file = path::Join({inbox_->inboxDir(), s->text});
    Result<TextStart> text = readTextStart(file, kShownBytes);
    if (text) {
      showMessage(content_, text->bytes);
      if (text->bytes.size() < text->size) {
        //: %1 is a number of KiB, %2 the text's whole size, %3 its file's name.
        notes << tr("Showing the first %1 KiB of %2. The whole text is %3, listed "
                    "with the attachments.")
                     .arg(kShownBytes / 1024)
                     .arg(sizeText(text->size), shown(s->text));
        files.push_back(s->text);
      }
    } else if (text.error().Is(std::errc::no_such_file_or_directory)) {
      content_->setPlainText(tr("The text file of this submission was deleted."));
    } else {
      //: %1 is a file, %2 the cause, as the system gave it.
      content_->setPlainText(
          tr("error reading %1: %2").arg(shown(file), shown(text.error().message())));
    }
  }
  contentNotice_->setText(notes.join(QLatin1Char('\n')));
  contentNotice_->setVisible(!notes.isEmpty());
  attachments_->show(inbox_->inboxDir(), files, s->text);
  if (Status saved = inbox_->setNew(row, false); !saved) {
    addEvent(tr("error: %1").arg(shown(saved.error().message())));
  }
}

// After a change of the inbox: the pane follows the submission it shows.
void ReaderWindow::refreshShown() {
  if (!shown_ || inbox_ == nullptr) return;
  const int row = inbox_->rowOf(shown_->key);
  if (row < 0) {
    shown_.reset();
    rescanning_ = true;
    list_->selectionModel()->clear();
    rescanning_ = false;
    content_->setPlainText(tr("This submission was deleted from the inbox folder."));
    contentNotice_->setVisible(false);
    attachments_->clear();
    return;
  }
  if (*inbox_->at(row) != *shown_) showSubmission(row);
}

}  // namespace quorvel::app
