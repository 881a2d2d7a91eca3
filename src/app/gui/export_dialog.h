// SPDX-License-Identifier: GPL-3.0-or-later
// "Export...": copies a submission's files (its text, whole-text files and
// attachments) to a folder the operator picks, such as an encrypted stick,
// with their metadata removed on the way out by mat2. The dialog lists what
// each file carries before anything is copied. A file that mat2 cannot
// clean is held back until the operator ticks it, and the summary names
// every file that left uncleaned. Nothing at the destination is ever
// replaced, and the files in the inbox are only read.
//
// mat2 reads a sender's files, which may be made to attack it. Where the
// sandbox works it reads them there as soon as the dialog opens; where it
// does not, the dialog says so and runs mat2 only once the operator has
// chosen to go on without it. Each run of mat2 has a deadline, and closing
// the dialog kills a mat2 still running.
//
// Thread safety: event thread only. mat2 and the copies run on a worker
// thread that the dialog joins before it goes.
#pragma once

#include <chrono>
#include <cstdint>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include <QDialog>
#include <QString>

#include "app/desk/metadata.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace quorvel::app {

// The programs the export uses; tests point them elsewhere.
struct ExportTools {
  std::string mat2 = "mat2";
  std::string bwrap = "bwrap";
  std::chrono::seconds mat2Deadline = desk::kMat2Deadline;  // for a small file
};

class ExportDialog : public QDialog {
  Q_OBJECT

 public:
  // The files `files` of the inbox `dir`.
  ExportDialog(std::string dir, const std::vector<std::string>& files, ExportTools tools,
               QWidget* parent = nullptr);
  ~ExportDialog() override;

  void setDestination(const QString& dir);
  // Exports the files not yet exported, except those held back.
  void startExport();
  // mat2 or a copy is running.
  bool busy() const { return busy_; }
  // Lets mat2 read the files outside a sandbox, where none is usable, and
  // lists their metadata: what "Read metadata without sandbox" does.
  void readWithoutSandbox();
  // What the last export did, file by file.
  QString summary() const;

 protected:
  // Closing the dialog stops a mat2 that is still running.
  void done(int result) override;

 signals:
  void inspected();  // every file's metadata is listed
  void exported();   // an export ended

 private:
  enum class State { kWaiting, kListed, kUnclean, kExported };
  struct Row {
    std::string name;
    std::uint64_t size = 0;
    desk::MetadataReport report;
    State state = State::kWaiting;
    QTreeWidgetItem* item = nullptr;
  };
  struct Plan {
    int row;
    bool clean;
  };
  struct Outcome {
    int row;
    bool exported = false;
    bool cleaned = false;
    bool cleanFailed = false;  // mat2 could not clean it: held back
    std::string savedAs{};
    std::string why{};  // why it was not cleaned or not exported
  };

  void inspectAll();
  void showReport(int row, const desk::MetadataReport& report, const QString& failure);
  void chooseDestination();
  void finishExport(const std::vector<Outcome>& outcomes);
  void updateControls();
  void joinWorker();
  std::vector<Plan> plan() const;

  std::string dir_;
  ExportTools tools_;
  desk::Mat2 mat2_;  // program empty without mat2
  std::vector<Row> rows_;
  QLabel* intro_;
  QLabel* mat2Note_;
  QPushButton* readUnconfined_;  // shown while awaitingConsent_
  QCheckBox* removeMetadata_;
  QTreeWidget* list_;
  QLineEdit* destination_;
  QPushButton* choose_;
  QProgressBar* progress_;
  QLabel* status_;
  QLabel* summary_;
  QPushButton* exportButton_;
  QPushButton* closeButton_;
  std::thread worker_;
  std::stop_source stop_;  // asked when the dialog closes
  bool busy_ = false;
  bool awaitingConsent_ = false;  // mat2 may not read a file before the operator says so
};

}  // namespace quorvel::app
