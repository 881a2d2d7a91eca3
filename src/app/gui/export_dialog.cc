// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/gui/export_dialog.h"

#include <sys/stat.h>
#include <unistd.h>

#include <utility>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/desk/export_files.h"
#include "app/desk/sandbox.h"
#include "app/gui/window_parts.h"
#include "common/fs.h"
#include "common/path.h"
#include "common/quote.h"

namespace quorvel::app {
namespace {

QString joinNames(const QStringList& names) {
  //: What separates the names of files in a list.
  return names.join(ExportDialog::tr(", "));
}

}  // namespace

ExportDialog::ExportDialog(std::string dir, const std::vector<std::string>& files,
                           ExportTools tools, QWidget* parent)
    : QDialog(parent),
      dir_(std::move(dir)),
      tools_(std::move(tools)),
      intro_(new QLabel(this)),
      mat2Note_(new QLabel(this)),
      readUnconfined_(new QPushButton(tr("Read metadata &without sandbox"), this)),
      removeMetadata_(new QCheckBox(tr("&Remove metadata"), this)),
      list_(new QTreeWidget(this)),
      destination_(new QLineEdit(this)),
      choose_(new QPushButton(tr("&Choose folder..."), this)),
      progress_(new QProgressBar(this)),
      status_(new QLabel(this)),
      summary_(new QLabel(this)),
      exportButton_(new QPushButton(tr("&Export"), this)),
      closeButton_(new QPushButton(tr("Close"), this)) {
  setObjectName("exportDialog");
  setWindowTitle(tr("Export submission"));
  resize(640, 460);
  for (const std::string& name : files) {
    Row row;
    row.name = name;
    struct stat st {};
    // The sizes weigh the progress bar by bytes; a file whose stat fails keeps the Row's default
    // size.
    if (::stat(path::Join({dir_, name}).c_str(), &st) == 0) {
      row.size = static_cast<std::uint64_t>(st.st_size);
    }
    rows_.push_back(std::move(row));
  }

  // Plain text, so file names and mat2's messages are never read as markup.
  for (QLabel* l : {intro_, mat2Note_, status_, summary_}) {
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
  }
  //: "Remove metadata" names the check box below; use its translation. The
  //: inbox is the folder the submissions are stored in.
  intro_->setText(
      tr("Copies this submission's %n files to a folder you choose. Metadata inside a file "
         "(author, device, GPS position, edit history) can identify a source: with \"Remove "
         "metadata\", each file is cleaned on its way out. The files in the inbox are not changed.",
         nullptr, static_cast<int>(rows_.size())));
  mat2Note_->setObjectName("mat2Note");
  readUnconfined_->setObjectName("readUnconfined");
  readUnconfined_->setVisible(false);
  removeMetadata_->setObjectName("removeMetadata");
  list_->setObjectName("exportFiles");
  //: Column headings: a file's name, and what mat2 found in it. Metadata is
  //: what a file says about itself beside its content (author, device, GPS
  //: position, edit history).
  list_->setHeaderLabels({tr("File"), tr("Metadata")});
  list_->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  list_->setAccessibleName(tr("Files and their metadata"));
  destination_->setObjectName("exportDestination");
  destination_->setReadOnly(true);
  destination_->setPlaceholderText(tr("No folder chosen"));
  destination_->setAccessibleName(tr("Destination folder"));
  choose_->setObjectName("chooseDestination");
  progress_->setObjectName("exportProgress");
  // Progress is counted in thousandths of all bytes planned, which the export worker computes, so
  // the bar's int range never holds a byte count.
  progress_->setRange(0, 1000);
  progress_->setValue(0);
  progress_->setVisible(false);
  status_->setObjectName("exportStatus");
  summary_->setObjectName("exportSummary");
  exportButton_->setObjectName("exportStart");
  exportButton_->setDefault(true);

  Result<desk::Mat2> mat2 = desk::FindMat2(tools_.mat2, tools_.bwrap);
  // Unconfined means mat2 was found but would run without bubblewrap; such a mat2 may not touch a
  // file until the operator consents through readWithoutSandbox.
  const bool unconfined = mat2 && mat2->bwrap.empty();
  if (mat2) {
    mat2_ = *mat2;
    mat2_.deadline = tools_.mat2Deadline;
    removeMetadata_->setChecked(true);
    // Nothing reads a sender's file outside the sandbox before the
    // operator says so.
    //: A warning: this must stay as clear as the English. bubblewrap and mat2
    //: are programs' names; "apt install bubblewrap" is a command. "Read
    //: metadata without sandbox" and "Remove metadata" name this dialog's
    //: button and check box; use their translations.
    mat2Note_->setText(
        tr("bubblewrap is not usable here, so mat2 cannot read these files in a sandbox, and has "
           "not read them. If you go on with \"Read metadata without sandbox\", mat2 reads each "
           "file outside a sandbox, to list its metadata and again to remove it on export: a "
           "booby-trapped file could then attack this computer. Untick \"Remove metadata\" to "
           "export the files as they are instead, or install bubblewrap with \"apt install "
           "bubblewrap\"."));
    mat2Note_->setVisible(unconfined);
    // Consent is asked only when there is a file to read; with no rows the button stays hidden.
    awaitingConsent_ = unconfined && !rows_.empty();
    readUnconfined_->setVisible(awaitingConsent_);
  } else {
    // Without mat2, mat2_ keeps an empty program, which plan() and updateControls read as "no
    // cleaning", so the box stays off and disabled.
    removeMetadata_->setChecked(false);
    removeMetadata_->setEnabled(false);
    //: %1 says why mat2, the program that removes metadata, cannot be used.
    mat2Note_->setText(
        tr("%1 Without it, files are exported as they are.").arg(shown(mat2.error().message())));
  }

  for (std::size_t i = 0; i < rows_.size(); ++i) {
    auto* item = new QTreeWidgetItem(list_);
    item->setText(0, shown(rows_[i].name));
    //: What is known of a file's metadata.
    item->setText(1, mat2_.program.empty() || unconfined ? tr("not examined") : tr("examining..."));
    rows_[i].item = item;
  }

  auto* destRow = new QHBoxLayout;
  auto* destLabel = new QLabel(tr("&Destination:"), this);
  destLabel->setBuddy(destination_);
  destRow->addWidget(destLabel);
  destRow->addWidget(destination_, 1);
  destRow->addWidget(choose_);
  auto* buttons = new QDialogButtonBox(this);
  buttons->addButton(exportButton_, QDialogButtonBox::AcceptRole);
  buttons->addButton(closeButton_, QDialogButtonBox::RejectRole);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(intro_);
  layout->addWidget(mat2Note_);
  layout->addWidget(readUnconfined_, 0, Qt::AlignLeft);
  layout->addWidget(removeMetadata_);
  layout->addWidget(list_, 1);
  layout->addLayout(destRow);
  layout->addWidget(progress_);
  layout->addWidget(status_);
  layout->addWidget(summary_);
  layout->addWidget(buttons);

  connect(choose_, &QPushButton::clicked, this, &ExportDialog::chooseDestination);
  connect(exportButton_, &QPushButton::clicked, this, &ExportDialog::startExport);
  connect(closeButton_, &QPushButton::clicked, this, &QDialog::reject);
  connect(removeMetadata_, &QCheckBox::toggled, this, &ExportDialog::updateControls);
  connect(readUnconfined_, &QPushButton::clicked, this, &ExportDialog::readWithoutSandbox);
  // Only a sandboxed mat2 starts listing at once.
  if (!unconfined) inspectAll();
  updateControls();
}

// Joined before the members go, since the worker thread's lambdas use this dialog's members.
ExportDialog::~ExportDialog() {
  // mat2 is killed at once; a copy under way ends with its file.
  stop_.request_stop();
  joinWorker();
}

// Asks the worker to stop but does not wait; its last queued call or the destructor joins it.
void ExportDialog::done(int result) {
  stop_.request_stop();
  QDialog::done(result);
}

// One consent per dialog: ignored while a worker runs or when none is pending.
void ExportDialog::readWithoutSandbox() {
  if (busy_ || !awaitingConsent_) return;
  awaitingConsent_ = false;
  readUnconfined_->setVisible(false);
  mat2Note_->setText(
      //: A warning: this must stay as clear as the English. bubblewrap and mat2
      //: are programs' names; "apt install bubblewrap" is a command.
      tr("bubblewrap is not usable here, so mat2 reads the files outside a sandbox: a "
         "booby-trapped file could attack this computer. Install it with \"apt install "
         "bubblewrap\"."));
  for (const Row& row : rows_) {
    // Rows already listed, held or exported keep their text.
    if (row.state == State::kWaiting) row.item->setText(1, tr("examining..."));
  }
  inspectAll();
  updateControls();
}

void ExportDialog::joinWorker() {
  // Harmless without a thread or after a join; the worker's last queued call joins a thread that
  // has nothing left to do.
  if (worker_.joinable()) worker_.join();
}

// Lists the metadata of every waiting row on a worker thread. Each result is posted back as a
// queued call, so rows_ and the widgets are only touched on the event thread; the stop token is
// checked between files.
void ExportDialog::inspectAll() {
  // The files not yet examined: one exported as it is stays exported.
  std::vector<std::pair<int, std::string>> files;
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    if (rows_[i].state == State::kWaiting) {
      files.emplace_back(static_cast<int>(i), path::Join({dir_, rows_[i].name}));
    }
  }
  if (mat2_.program.empty() || files.empty()) return;
  // Assigning to a std::thread that is still joinable would terminate the program, so any earlier
  // worker is joined first.
  joinWorker();
  busy_ = true;
  // The thread gets copies of the file list and of mat2_; it reaches the dialog only through
  // queued calls.
  worker_ = std::thread([this, files, mat2 = mat2_, stop = stop_.get_token()] {
    for (std::size_t k = 0; k < files.size() && !stop.stop_requested(); ++k) {
      const int i = files[k].first;
      Result<desk::MetadataReport> report = desk::ShowMetadata(mat2, files[k].second, stop);
      QMetaObject::invokeMethod(
          this,
          [this, i, report = std::move(report)] {
            if (report) {
              showReport(i, *report, {});
            } else {
              //: %1 is the cause, as mat2 gave it.
              const QString why = tr("mat2 cannot read it: %1");
              showReport(i, {}, why.arg(shown(report.error().message())));
            }
          },
          Qt::QueuedConnection);
    }
    // Queued after every report, so it runs once all rows are shown; it also runs when a stop cut
    // the list short.
    QMetaObject::invokeMethod(
        this,
        [this] {
          joinWorker();
          busy_ = false;
          status_->setText(tr("Metadata listed. Choose a folder and export."));
          updateControls();
          emit inspected();
        },
        Qt::QueuedConnection);
  });
}

// Records mat2's verdict on row i. A failure or an unsupported file becomes kUnclean with an
// unticked box, which plan() leaves out until the operator ticks it; otherwise the row becomes
// kListed and each field becomes a child item.
void ExportDialog::showReport(int i, const desk::MetadataReport& report, const QString& failure) {
  Row& row = rows_[static_cast<std::size_t>(i)];
  row.report = report;
  QTreeWidgetItem* item = row.item;
  // A second report for the same row, as after a clean that failed, replaces the earlier field
  // items.
  qDeleteAll(item->takeChildren());
  if (!failure.isEmpty() || !report.supported) {
    // Forced false so the stored report agrees with kUnclean when only a failure text was given.
    row.report.supported = false;
    row.state = State::kUnclean;
    const QString why = failure.isEmpty() ? shown(report.problem) : failure;
    //: %1 is why mat2 cannot remove the file's metadata.
    item->setText(1, tr("Cannot be cleaned: %1. Held back; tick to export it with "
                        "its metadata.")
                         .arg(why));
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(0, Qt::Unchecked);
    return;
  }
  row.state = State::kListed;
  if (report.fields.empty()) {
    item->setText(1, tr("No metadata found"));
    return;
  }
  item->setText(1, tr("%n metadata entries, removed on export", nullptr,
                      static_cast<int>(report.fields.size())));
  for (const std::string& field : report.fields) {
    auto* child = new QTreeWidgetItem(item);
    child->setText(1, shown(field));
  }
  item->setExpanded(true);
}

void ExportDialog::chooseDestination() {
  const QString dir = QFileDialog::getExistingDirectory(this, tr("Export to folder"));
  if (!dir.isEmpty()) setDestination(dir);
}

void ExportDialog::setDestination(const QString& dir) {
  destination_->setText(dir);
  updateControls();
}

// Chooses the rows to export and whether each is cleaned. With cleaning on, rows listed A, unclean
// and unticked B, unclean and ticked C, waiting D and exported E give A cleaned and C as it is.
// With cleaning off, A, B, C and D go out as they are. E is never exported twice.
std::vector<ExportDialog::Plan> ExportDialog::plan() const {
  std::vector<Plan> out;
  const bool clean = removeMetadata_->isChecked() && !mat2_.program.empty();
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    const Row& r = rows_[i];
    if (r.state == State::kExported) continue;
    // Cleaned where mat2 listed the file; as it is when no cleaning was
    // asked for, or when the operator ticked a file mat2 cannot clean.
    if (clean && r.state == State::kListed) {
      out.push_back({static_cast<int>(i), true});
    } else if (!clean || (r.state == State::kUnclean && r.item->checkState(0) == Qt::Checked)) {
      out.push_back({static_cast<int>(i), false});
    }
  }
  return out;
}

void ExportDialog::updateControls() {
  const bool dest = !destination_->text().isEmpty();
  // Export needs a folder, no running worker and at least one planned file.
  exportButton_->setEnabled(dest && !busy_ && !plan().empty());
  choose_->setEnabled(!busy_);
  removeMetadata_->setEnabled(!busy_ && !mat2_.program.empty());
  readUnconfined_->setEnabled(!busy_);
}

// Copies each planned row's name and size into a Job, so the worker never reads rows_.
void ExportDialog::startExport() {
  if (busy_ || destination_->text().isEmpty()) return;
  const std::vector<Plan> planned = plan();
  if (planned.empty()) return;
  joinWorker();
  busy_ = true;
  updateControls();
  summary_->clear();
  progress_->setValue(0);
  progress_->setVisible(true);

  struct Job {
    int row;
    bool clean;
    std::string name;
    std::uint64_t size;
  };
  std::vector<Job> jobs;
  std::uint64_t total = 0;
  for (const Plan& p : planned) {
    const Row& r = rows_[static_cast<std::size_t>(p.row)];
    jobs.push_back({p.row, p.clean, r.name, r.size});
    // The total may be zero, for instance when every file is empty.
    total += r.size;
  }
  const std::string dest = destination_->text().toStdString();
  worker_ =
      std::thread([this, jobs, total, dest, dir = dir_, mat2 = mat2_, stop = stop_.get_token()] {
        std::vector<Outcome> outcomes;
        std::uint64_t before = 0;
        int lastShown = -1;
        auto report = [&](std::uint64_t done, std::size_t index, const std::string& name) {
          // For a total of 4000 bytes with 1000 done this gives 250. A zero total reads as
          // complete rather than dividing by zero. An unchanged value is not posted again, so
          // copying a large file in many chunks does not flood the event queue.
          const int permille = total == 0 ? 1000 : static_cast<int>(done * 1000 / total);
          if (permille == lastShown) return;
          lastShown = permille;
          QMetaObject::invokeMethod(
              this,
              [this, permille, index, n = jobs.size(), text = shown(name)] {
                progress_->setValue(permille);
                //: %1 counts the files, %2 is how many there are, %3 the file's name.
                status_->setText(tr("Exporting %1 of %2: %3")
                                     .arg(QString::number(index + 1), QString::number(n), text));
              },
              Qt::QueuedConnection);
        };
        // A private folder for the cleaned copies. If it cannot be made, every job that needs
        // cleaning fails with that error, while files exported as they are still get copied.
        Result<std::string> work = desk::MakePrivateDir("quorvel-export");
        for (std::size_t i = 0; i < jobs.size() && !stop.stop_requested(); ++i) {
          const Job& job = jobs[i];
          Outcome out{.row = job.row};
          report(before, i, job.name);
          std::string source = path::Join({dir, job.name});
          std::string cleanedCopy;
          if (job.clean) {
            Result<std::string> cleaned =
                work ? desk::CleanCopy(mat2, source, *work,
                                       std::to_string(i) + "-" + desk::SafeFileName(job.name), stop)
                     : Result<std::string>(std::unexpected(work.error()));
            if (!cleaned) {
              out.cleanFailed = true;
              out.why = cleaned.error().message();
              outcomes.push_back(std::move(out));
              // The failed file's bytes still count, so the bar keeps moving toward the total.
              before += job.size;
              continue;
            }
            cleanedCopy = *cleaned;
            source = cleanedCopy;
            out.cleaned = true;
          }
          Result<std::string> saved = desk::CopyNoOverwrite(
              source, dest, job.name, [&](std::uint64_t n) { report(before + n, i, job.name); });
          // The cleaned copy is removed whether or not the copy succeeded.
          if (!cleanedCopy.empty()) ::unlink(cleanedCopy.c_str());
          if (saved) {
            out.exported = true;
            out.savedAs = *saved;
          } else {
            out.why = saved.error().message();
          }
          before += job.size;
          outcomes.push_back(std::move(out));
        }
        // The work folder is removed even when a stop ended the loop early.
        if (work) (void)fs::RemoveAll(*work);
        QMetaObject::invokeMethod(
            this, [this, outcomes] { finishExport(outcomes); }, Qt::QueuedConnection);
      });
}

// Applies the worker's outcomes on the event thread. An exported row becomes kExported and loses
// its box, so a later export skips it. A failed clean goes back through showReport to be held
// back. Any other failure is listed with its cause. The summary then names the rows left
// uncleaned, held back, renamed and failed.
void ExportDialog::finishExport(const std::vector<Outcome>& outcomes) {
  joinWorker();
  busy_ = false;
  progress_->setValue(1000);
  QStringList uncleaned, renamed, failed, held;
  int done = 0;
  for (const Outcome& o : outcomes) {
    Row& row = rows_[static_cast<std::size_t>(o.row)];
    const QString name = shown(row.name);
    if (o.exported) {
      ++done;
      row.state = State::kExported;
      // Clearing the check-state role removes the row's box.
      row.item->setData(0, Qt::CheckStateRole, QVariant());
      row.item->setText(1, o.cleaned ? tr("Exported, cleaned") : tr("Exported with its metadata"));
      if (!o.cleaned) uncleaned << name;
      //: A file's name (%1), then the new name it was saved under (%2).
      if (o.savedAs != row.name) renamed << tr("%1 as %2").arg(name, shown(o.savedAs));
    } else if (o.cleanFailed) {
      // mat2 failed on a file it had listed: held back like an unsupported
      // one, until the operator ticks it.
      showReport(o.row, {}, shown(o.why));
    } else {
      //: A file's name (%1), then why it was not exported (%2).
      failed << tr("%1 (%2)").arg(name, shown(o.why));
    }
  }
  // Every unticked kUnclean row is named, including rows held back in an earlier export or held
  // just now after a failed clean.
  for (const Row& row : rows_) {
    if (row.state == State::kUnclean && row.item->checkState(0) != Qt::Checked) {
      held << shown(row.name);
    }
  }
  QStringList lines;
  //: %1 counts the files exported, %n is how many there were, %2 the folder.
  lines << tr("Exported %1 of %n files to %2.", nullptr, static_cast<int>(outcomes.size()))
               .arg(QString::number(done), destination_->text());
  if (!uncleaned.isEmpty()) {
    lines << tr("Left uncleaned, with their metadata: %1.").arg(joinNames(uncleaned));
  }
  if (!held.isEmpty()) {
    lines << tr("Held back, as mat2 cannot clean them: %1. Tick them to export them "
                "as they are.")
                 .arg(joinNames(held));
  }
  if (!renamed.isEmpty()) {
    lines << tr("Saved under a new name, as the name was taken: %1.").arg(joinNames(renamed));
  }
  if (!failed.isEmpty()) lines << tr("Not exported: %1.").arg(joinNames(failed));
  summary_->setText(lines.join(QLatin1Char('\n')));
  status_->setText(tr("Export finished."));
  // With busy_ cleared, the controls follow the new plan, in which exported rows no longer appear.
  updateControls();
  emit exported();
}

QString ExportDialog::summary() const { return summary_->text(); }

}  // namespace quorvel::app
