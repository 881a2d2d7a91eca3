#include "app/gui/reader_window.h"

#include <thread>
#include <utility>

#include <fmt/format.h>
#include <QCloseEvent>
#include <QFont>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QVBoxLayout>

#include "app/gui/event_thread.h"
#include "common/fs.h"
#include "common/quote.h"

namespace quorvel::app {

namespace {

QString fromBytes(std::string_view bytes) {
  return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// Names, paths and error messages as the reader's lines show them: control
// characters and invisible reordering characters made visible, so that a
// name cannot hide its real ending.
QString shown(std::string_view bytes) { return fromBytes(TerminalSafe(bytes)); }

// Paths, previews and error messages carry submitters' bytes: no label may
// read them as markup.
QLabel* plainLabel(const QString& text, const char* name, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setObjectName(name);
  label->setTextFormat(Qt::PlainText);
  label->setText(text);
  return label;
}

// A pane with a heading on top and `body` taking the rest.
QWidget* headedPane(const QString& heading, const char* headingName, QWidget* body) {
  auto* pane = new QWidget;
  auto* layout = new QVBoxLayout(pane);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(plainLabel(heading, headingName, pane));
  layout->addWidget(body, 1);
  return pane;
}

}  // namespace

ReaderWindow::ReaderWindow(QWidget* parent)
    : QWidget(parent),
      eventThread_(std::make_shared<EventThread>(this)),
      submissions_(new SubmissionModel(this)),
      statusLabel_(plainLabel(QStringLiteral("Starting..."), "statusLabel", this)),
      addrEntry_(new QLineEdit(this)),
      outDirLabel_(plainLabel(QString(), "outDirLabel", this)),
      list_(new QListView),
      content_(new QPlainTextEdit),
      split_(new QSplitter(Qt::Horizontal)) {
  setWindowTitle(QStringLiteral("Quorvel Reader"));
  resize(900, 560);

  QLabel* title = plainLabel(QStringLiteral("Quorvel Reader"), "titleLabel", this);
  QFont bold = title->font();
  bold.setBold(true);
  title->setFont(bold);
  title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

  statusLabel_->setWordWrap(true);

  // The two entries show text that cannot be edited. They are read-only
  // rather than disabled: a disabled Qt entry can be neither scrolled nor
  // copied from, which would hide most of an inbox address (wider than the
  // window) and the tail of a long submission.
  addrEntry_->setObjectName("addrEntry");
  addrEntry_->setPlaceholderText(
      QStringLiteral("Nym inbox address will appear here once connected"));
  addrEntry_->setReadOnly(true);

  list_->setObjectName("list");
  list_->setModel(submissions_);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list_->setWordWrap(false);
  list_->setUniformItemSizes(true);
  connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this](const QItemSelection& selected) {
            if (!selected.indexes().isEmpty()) showSubmission(selected.indexes().first().row());
          });

  content_->setObjectName("content");
  content_->setReadOnly(true);
  content_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  content_->setWordWrapMode(QTextOption::WordWrap);

  auto* top = new QVBoxLayout;
  top->addWidget(title);
  top->addWidget(statusLabel_);
  auto* form = new QFormLayout;
  form->addRow(plainLabel(QStringLiteral("Nym inbox address"), "addrCaption", this), addrEntry_);
  top->addLayout(form);
  top->addWidget(outDirLabel_);

  split_->setObjectName("split");
  split_->setChildrenCollapsible(false);
  split_->addWidget(headedPane(QStringLiteral("Submissions"), "listHeading", list_));
  split_->addWidget(headedPane(QStringLiteral("Content"), "contentHeading", content_));
  // Until the divider is dragged these act as weights, not pixels: the panes
  // share any width 35 to 65. Small values would be raised to the panes'
  // minimum widths and lose the ratio.
  split_->setSizes({3500, 6500});

  auto* root = new QVBoxLayout(this);
  root->addLayout(top, 0);
  root->addWidget(split_, 1);
}

ReaderWindow::~ReaderWindow() { eventThread_->detach(); }

reader::Hooks ReaderWindow::makeHooks() {
  // Each hook turns its arguments into display values on the calling thread
  // and posts only the widget change.
  std::shared_ptr<EventThread> events = eventThread_;
  reader::Hooks hooks;
  hooks.Log = [this, events](const std::string& message) {
    events->post([this, text = shown(message)] { setStatus(text); });
  };
  hooks.SelfAddress = [this, events](const std::string& address) {
    events->post([this, text = fromBytes(address)] {
      addrEntry_->setText(text);
      addrEntry_->setCursorPosition(0);  // the start, not the end, when it does not fit
      setStatus(QStringLiteral("Connected -- waiting for submissions."));
    });
  };
  hooks.Submission = [this, events](const std::string& path, const std::string& preview) {
    events->post([this, entry = makeEntry(path, preview)] { addSubmission(entry); });
  };
  hooks.Attachment = [this, events](const std::string& path, std::int64_t size) {
    events->post([this, text = shown(fmt::format("attachment saved: {} ({} bytes)", path, size))] {
      setStatus(text);
    });
  };
  hooks.Error = [this, events](const Error& err) {
    events->post([this, text = shown("error: " + err.message())] { setStatus(text); });
  };
  return hooks;
}

void ReaderWindow::startWith(const StartFn& start) {
  Result<RunningReader> running = start(makeHooks());
  if (!running) {
    setStatus(shown("failed to start: " + running.error().message()));
  } else {
    outDirLabel_->setText(shown("Submissions saved to: " + running->outDir));
    closeReader_ = std::move(running->close);
    // Nothing joins the receive task: it ends when Close ends its connection,
    // or with the process.
    if (running->receiveLoop) std::thread(std::move(running->receiveLoop)).detach();
  }
  show();
}

void ReaderWindow::closeEvent(QCloseEvent* event) {
  if (auto close = std::exchange(closeReader_, nullptr)) close();
  event->accept();
}

void ReaderWindow::setStatus(const QString& text) { statusLabel_->setText(text); }

void ReaderWindow::addSubmission(SubmissionEntry entry) {
  submissions_->prepend(std::move(entry));
  setStatus(QStringLiteral("%1 submission(s) received.").arg(submissions_->rowCount()));
}

void ReaderWindow::showSubmission(int row) {
  const SubmissionEntry* entry = submissions_->entryAt(row);
  if (entry == nullptr) return;
  Result<std::string> text = fs::ReadFile(entry->path);
  if (text) {
    content_->setPlainText(fromBytes(*text));
  } else {
    content_->setPlainText(
        shown(fmt::format("error reading {}: {}", entry->path, text.error().message())));
  }
}

}  // namespace quorvel::app
