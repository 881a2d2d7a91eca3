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
#include "common/fs.h"
#include "common/path.h"
#include "common/quote.h"

namespace quorvel::app {
namespace {

QString shown(std::string_view bytes) {
  const std::string safe = TerminalSafe(bytes);
  return QString::fromUtf8(safe.data(), static_cast<qsizetype>(safe.size()));
}

QString joinNames(const QStringList& names) { return names.join(QStringLiteral(", ")); }

}  // namespace

ExportDialog::ExportDialog(std::string dir, const std::vector<std::string>& files,
                           ExportTools tools, QWidget* parent)
    : QDialog(parent),
      dir_(std::move(dir)),
      tools_(std::move(tools)),
      intro_(new QLabel(this)),
      mat2Note_(new QLabel(this)),
      readUnconfined_(new QPushButton(QStringLiteral("Read metadata &without sandbox"), this)),
      removeMetadata_(new QCheckBox(QStringLiteral("&Remove metadata"), this)),
      list_(new QTreeWidget(this)),
      destination_(new QLineEdit(this)),
      choose_(new QPushButton(QStringLiteral("&Choose folder..."), this)),
      progress_(new QProgressBar(this)),
      status_(new QLabel(this)),
      summary_(new QLabel(this)),
      exportButton_(new QPushButton(QStringLiteral("&Export"), this)),
      closeButton_(new QPushButton(QStringLiteral("Close"), this)) {
  setObjectName("exportDialog");
  setWindowTitle(QStringLiteral("Export submission"));
  resize(640, 460);
  for (const std::string& name : files) {
    Row row;
    row.name = name;
    struct stat st {};
    if (::stat(path::Join({dir_, name}).c_str(), &st) == 0) {
      row.size = static_cast<std::uint64_t>(st.st_size);
    }
    rows_.push_back(std::move(row));
  }

  for (QLabel* l : {intro_, mat2Note_, status_, summary_}) {
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
  }
  intro_->setText(
      QStringLiteral(
          "Copies this submission's %1 files to a folder you choose. Metadata inside a file "
          "(author, "
          "device, GPS position, edit history) can identify a source: with \"Remove metadata\", "
          "each file is cleaned on its way out. The files in the inbox are not changed.")
          .arg(rows_.size()));
  mat2Note_->setObjectName("mat2Note");
  readUnconfined_->setObjectName("readUnconfined");
  readUnconfined_->setVisible(false);
  removeMetadata_->setObjectName("removeMetadata");
  list_->setObjectName("exportFiles");
  list_->setHeaderLabels({QStringLiteral("File"), QStringLiteral("Metadata")});
  list_->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  list_->setAccessibleName(QStringLiteral("Files and their metadata"));
  destination_->setObjectName("exportDestination");
  destination_->setReadOnly(true);
  destination_->setPlaceholderText(QStringLiteral("No folder chosen"));
  destination_->setAccessibleName(QStringLiteral("Destination folder"));
  choose_->setObjectName("chooseDestination");
  progress_->setObjectName("exportProgress");
  progress_->setRange(0, 1000);
  progress_->setValue(0);
  progress_->setVisible(false);
  status_->setObjectName("exportStatus");
  summary_->setObjectName("exportSummary");
  exportButton_->setObjectName("exportStart");
  exportButton_->setDefault(true);

  Result<desk::Mat2> mat2 = desk::FindMat2(tools_.mat2, tools_.bwrap);
  const bool unconfined = mat2 && mat2->bwrap.empty();
  if (mat2) {
    mat2_ = *mat2;
    mat2_.deadline = tools_.mat2Deadline;
    removeMetadata_->setChecked(true);
    // Nothing reads a sender's file outside the sandbox before the
    // operator says so.
    mat2Note_->setText(QStringLiteral(
        "bubblewrap is not usable here, so mat2 cannot read these files in a sandbox, and has "
        "not read them. If you go on with \"Read metadata without sandbox\", mat2 reads each "
        "file outside a sandbox, to list its metadata and again to remove it on export: a "
        "booby-trapped file could then attack this computer. Untick \"Remove metadata\" to "
        "export the files as they are instead, or install bubblewrap with \"apt install "
        "bubblewrap\"."));
    mat2Note_->setVisible(unconfined);
    awaitingConsent_ = unconfined && !rows_.empty();
    readUnconfined_->setVisible(awaitingConsent_);
  } else {
    removeMetadata_->setChecked(false);
    removeMetadata_->setEnabled(false);
    mat2Note_->setText(
        shown(mat2.error().message() + " Without it, files are exported as they are."));
  }

  for (std::size_t i = 0; i < rows_.size(); ++i) {
    auto* item = new QTreeWidgetItem(list_);
    item->setText(0, shown(rows_[i].name));
    item->setText(1, mat2_.program.empty() || unconfined ? QStringLiteral("not examined")
                                                         : QStringLiteral("examining..."));
    rows_[i].item = item;
  }

  auto* destRow = new QHBoxLayout;
  auto* destLabel = new QLabel(QStringLiteral("&Destination:"), this);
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
  if (!unconfined) inspectAll();
  updateControls();
}

ExportDialog::~ExportDialog() {
  // mat2 is killed at once; a copy under way ends with its file.
  stop_.request_stop();
  joinWorker();
}

void ExportDialog::done(int result) {
  stop_.request_stop();
  QDialog::done(result);
}

void ExportDialog::readWithoutSandbox() {
  if (busy_ || !awaitingConsent_) return;
  awaitingConsent_ = false;
  readUnconfined_->setVisible(false);
  mat2Note_->setText(
      QStringLiteral("bubblewrap is not usable here, so mat2 reads the files outside a sandbox: a "
                     "booby-trapped file could attack this computer. Install it with \"apt install "
                     "bubblewrap\"."));
  for (const Row& row : rows_) {
    if (row.state == State::kWaiting) row.item->setText(1, QStringLiteral("examining..."));
  }
  inspectAll();
  updateControls();
}

void ExportDialog::joinWorker() {
  if (worker_.joinable()) worker_.join();
}

void ExportDialog::inspectAll() {
  // The files not yet examined: one exported as it is stays exported.
  std::vector<std::pair<int, std::string>> files;
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    if (rows_[i].state == State::kWaiting) {
      files.emplace_back(static_cast<int>(i), path::Join({dir_, rows_[i].name}));
    }
  }
  if (mat2_.program.empty() || files.empty()) return;
  joinWorker();
  busy_ = true;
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
              showReport(i, {}, shown("mat2 cannot read it: " + report.error().message()));
            }
          },
          Qt::QueuedConnection);
    }
    QMetaObject::invokeMethod(
        this,
        [this] {
          joinWorker();
          busy_ = false;
          status_->setText(QStringLiteral("Metadata listed. Choose a folder and export."));
          updateControls();
          emit inspected();
        },
        Qt::QueuedConnection);
  });
}

void ExportDialog::showReport(int i, const desk::MetadataReport& report, const QString& failure) {
  Row& row = rows_[static_cast<std::size_t>(i)];
  row.report = report;
  QTreeWidgetItem* item = row.item;
  qDeleteAll(item->takeChildren());
  if (!failure.isEmpty() || !report.supported) {
    row.report.supported = false;
    row.state = State::kUnclean;
    const QString why = failure.isEmpty() ? shown(report.problem) : failure;
    item->setText(1, QStringLiteral("Cannot be cleaned: %1. Held back; tick to export it with "
                                    "its metadata.")
                         .arg(why));
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(0, Qt::Unchecked);
    return;
  }
  row.state = State::kListed;
  if (report.fields.empty()) {
    item->setText(1, QStringLiteral("No metadata found"));
    return;
  }
  item->setText(1,
                QStringLiteral("%1 metadata entries, removed on export").arg(report.fields.size()));
  for (const std::string& field : report.fields) {
    auto* child = new QTreeWidgetItem(item);
    child->setText(1, shown(field));
  }
  item->setExpanded(true);
}

void ExportDialog::chooseDestination() {
  const QString dir = QFileDialog::getExistingDirectory(this, QStringLiteral("Export to folder"));
  if (!dir.isEmpty()) setDestination(dir);
}

void ExportDialog::setDestination(const QString& dir) {
  destination_->setText(dir);
  updateControls();
}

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
  exportButton_->setEnabled(dest && !busy_ && !plan().empty());
  choose_->setEnabled(!busy_);
  removeMetadata_->setEnabled(!busy_ && !mat2_.program.empty());
  readUnconfined_->setEnabled(!busy_);
}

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
    total += r.size;
  }
  const std::string dest = destination_->text().toStdString();
  worker_ =
      std::thread([this, jobs, total, dest, dir = dir_, mat2 = mat2_, stop = stop_.get_token()] {
        std::vector<Outcome> outcomes;
        std::uint64_t before = 0;
        int lastShown = -1;
        auto report = [&](std::uint64_t done, std::size_t index, const std::string& name) {
          const int permille = total == 0 ? 1000 : static_cast<int>(done * 1000 / total);
          if (permille == lastShown) return;
          lastShown = permille;
          QMetaObject::invokeMethod(
              this,
              [this, permille, index, n = jobs.size(), text = shown(name)] {
                progress_->setValue(permille);
                status_->setText(
                    QStringLiteral("Exporting %1 of %2: %3").arg(index + 1).arg(n).arg(text));
              },
              Qt::QueuedConnection);
        };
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
              before += job.size;
              continue;
            }
            cleanedCopy = *cleaned;
            source = cleanedCopy;
            out.cleaned = true;
          }
          Result<std::string> saved = desk::CopyNoOverwrite(
              source, dest, job.name, [&](std::uint64_t n) { report(before + n, i, job.name); });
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
        if (work) (void)fs::RemoveAll(*work);
        QMetaObject::invokeMethod(
            this, [this, outcomes] { finishExport(outcomes); }, Qt::QueuedConnection);
      });
}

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
      row.item->setData(0, Qt::CheckStateRole, QVariant());
      row.item->setText(1, o.cleaned ? QStringLiteral("Exported, cleaned")
                                     : QStringLiteral("Exported with its metadata"));
      if (!o.cleaned) uncleaned << name;
      if (o.savedAs != row.name) renamed << QStringLiteral("%1 as %2").arg(name, shown(o.savedAs));
    } else if (o.cleanFailed) {
      // mat2 failed on a file it had listed: held back like an unsupported
      // one, until the operator ticks it.
      showReport(o.row, {}, shown(o.why));
    } else {
      failed << QStringLiteral("%1 (%2)").arg(name, shown(o.why));
    }
  }
  for (const Row& row : rows_) {
    if (row.state == State::kUnclean && row.item->checkState(0) != Qt::Checked) {
      held << shown(row.name);
    }
  }
  QStringList lines;
  lines << QStringLiteral("Exported %1 of %2 files to %3.")
               .arg(done)
               .arg(outcomes.size())
               .arg(destination_->text());
  if (!uncleaned.isEmpty()) {
    lines << QStringLiteral("Left uncleaned, with their metadata: %1.").arg(joinNames(uncleaned));
  }
  if (!held.isEmpty()) {
    lines << QStringLiteral(
                 "Held back, as mat2 cannot clean them: %1. Tick them to export them "
                 "as they are.")
                 .arg(joinNames(held));
  }
  if (!renamed.isEmpty()) {
    lines << QStringLiteral("Saved under a new name, as the name was taken: %1.")
                 .arg(joinNames(renamed));
  }
  if (!failed.isEmpty()) lines << QStringLiteral("Not exported: %1.").arg(joinNames(failed));
  summary_->setText(lines.join(QLatin1Char('\n')));
  status_->setText(QStringLiteral("Export finished."));
  updateControls();
  emit exported();
}

QString ExportDialog::summary() const { return summary_->text(); }

}  // namespace quorvel::app
