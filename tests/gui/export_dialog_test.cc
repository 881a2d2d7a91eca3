// SPDX-License-Identifier: GPL-3.0-or-later
// "Export..." with real documents that carry an author and a GPS position:
// a JPEG, a PDF and an ODT text, made by the test, checked before and after
// with exiftool, which reads them independently of mat2.
#include "app/gui/export_dialog.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <memory>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTreeWidget>

#include "common/fs.h"
#include "process_helpers.h"
#include "tests/desk/orphans.h"

namespace quorvel::app {
namespace {

using e2e::Env;
using e2e::ScratchDir;
using ::testing::HasSubstr;
using ::testing::Not;
using namespace std::chrono_literals;

constexpr const char* kTs = "20250101-090000";

// Runs exiftool with -a (keep duplicate tags), -u (unknown tags too) and -G1 (group names) and
// returns stdout followed by stderr, so the checks below also see exiftool's "Error" lines; its
// exit status is ignored.
std::string exif(const std::string& file) {
  std::string out, err;
  e2e::RunToEnd({"/usr/bin/exiftool", "-a", "-u", "-G1", file}, Env(), &out, &err);
  return out + err;
}

// Python script that writes a minimal ODT zip to sys.argv[1]: a stored "mimetype" entry first, a
// manifest, a one-paragraph content.xml, and a meta.xml that names the author both as initial
// creator and as dc:creator.
const char* kMakeOdt = R"PY(
import sys, zipfile
z = zipfile.ZipFile(sys.argv[1], 'w')
z.writestr(zipfile.ZipInfo('mimetype'), 'application/vnd.oasis.opendocument.text')
z.writestr('META-INF/manifest.xml', '<?xml version="1.0" encoding="UTF-8"?>\n<manifest:manifest xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0" manifest:version="1.2"><manifest:file-entry manifest:full-path="/" manifest:media-type="application/vnd.oasis.opendocument.text"/><manifest:file-entry manifest:full-path="content.xml" manifest:media-type="text/xml"/><manifest:file-entry manifest:full-path="meta.xml" manifest:media-type="text/xml"/></manifest:manifest>')
z.writestr('content.xml', '<?xml version="1.0" encoding="UTF-8"?>\n<office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" office:version="1.2"><office:body><office:text><text:p>Harbour contracts</text:p></office:text></office:body></office:document-content>')
z.writestr('meta.xml', '<?xml version="1.0" encoding="UTF-8"?>\n<office:document-meta xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:meta="urn:oasis:names:tc:opendocument:xmlns:meta:1.0" xmlns:dc="http://purl.org/dc/elements/1.1/" office:version="1.2"><office:meta><meta:initial-creator>Jane Source</meta:initial-creator><dc:creator>Jane Source</dc:creator></office:meta></office:document-meta>')
z.close()
)PY";

// A one-page PDF whose document information names its author.
std::string pdfWithAuthor() {
  // Objects are numbered 1 to 4 in this order: the catalog points at pages object 2, the page
  // names 2 as its parent, and the trailer's /Info points at object 4.
  const char* objs[] = {"<< /Type /Catalog /Pages 2 0 R >>",
                        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>",
                        "<< /Author (Jane Source) /Creator (Jane Source) /Title (Harbour) >>"};
  // Each offset is taken before its object is appended, so it is the byte position of "N 0 obj";
  // the first is 9, the length of this header line.
  std::string out = "%PDF-1.4\n";
  std::vector<std::size_t> offsets;
  for (int i = 0; i < 4; ++i) {
    offsets.push_back(out.size());
    out += std::to_string(i + 1) + " 0 obj\n" + objs[i] + "\nendobj\n";
  }
  // Byte position of the xref table, written after startxref so a reader can find the table from
  // the end of the file.
  const std::size_t xref = out.size();
  // "0 5" declares five entries: the free head entry for object 0, plus one for each of the four
  // objects.
  out += "xref\n0 5\n0000000000 65535 f \n";
  for (std::size_t o : offsets) {
    std::string n = std::to_string(o);
    // Pads each offset to ten digits, so every entry is 20 bytes; offset 9 becomes "0000000009
    // 00000 n \n".
    out += std::string(10 - n.size(), '0') + n + " 00000 n \n";
  }
  // /Size 5 matches the five xref entries, and /Info makes object 4 the document information that
  // carries the author.
  out += "trailer\n<< /Size 5 /Root 1 0 R /Info 4 0 R >>\nstartxref\n" + std::to_string(xref) +
         "\n%%EOF\n";
  return out;
}

class ExportDialogTest : public ::testing::Test {
 protected:
  // Every test starts with three inbox files: a plain text, the PDF with an author, and a file of
  // an unknown extension; the JPEG and ODT come only from makeDocuments.
  void SetUp() override {
    inbox_ = scratch_.Sub("inbox", true);
    dest_ = scratch_.Sub("stick", true);
    put(std::string(kTs) + ".txt", "Here are the documents.\n");
    put(std::string(kTs) + "-report.pdf", pdfWithAuthor());
    put(std::string(kTs) + "-notes.qqq", "a format nobody knows");
  }
  // files_ keeps the creation order and is the list handed to each dialog; a failed ASSERT here
  // returns from put only, not from the test.
  void put(const std::string& name, const std::string& data) {
    ASSERT_TRUE(fs::WriteNewFile(inbox_ + "/" + name, data, 0600));
    files_.push_back(name);
  }
  // The real documents; false when a tool to make or check them is missing.
  bool makeDocuments() {
    // Both tools are checked before anything is made, so a skipped test never leaves a half-made
    // set of documents; missing_ names the first one absent, for the skip message.
    for (const char* tool : {"/usr/bin/exiftool", "/usr/bin/python3"}) {
      if (::access(tool, X_OK) != 0) {
        missing_ = tool;
        return false;
      }
    }
    const std::string jpg = inbox_ + "/" + kTs + "-photo.jpg";
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    // EXPECT rather than ASSERT, as this helper returns bool.
    EXPECT_TRUE(image.save(QString::fromStdString(jpg), "JPEG"));
    std::string out, err;
    // exiftool writes the author and a GPS position into the JPEG; -overwrite_original keeps it
    // from leaving a backup copy in the inbox.
    EXPECT_EQ(e2e::RunToEnd({"/usr/bin/exiftool", "-q", "-overwrite_original",
                             "-Artist=Jane Source", "-GPSLatitude=52.52", "-GPSLatitudeRef=N",
                             "-GPSLongitude=13.40", "-GPSLongitudeRef=E", jpg},
                            Env(), &out, &err),
              0)
        << err;
    // Listed only once it exists, after the three SetUp files, so files_ then holds five names.
    files_.push_back(std::string(kTs) + "-photo.jpg");
    // With -c, the ODT path becomes sys.argv[1] of the script.
    EXPECT_EQ(e2e::RunToEnd({"/usr/bin/python3", "-c", kMakeOdt, inbox_ + "/" + kTs + "-draft.odt"},
                            Env(), &out, &err),
              0)
        << err;
    files_.push_back(std::string(kTs) + "-draft.odt");
    return true;
  }
  // Finds the top-level row whose first column is exactly `name`; on no match it records a failure
  // and returns nullptr.
  QTreeWidgetItem* row(ExportDialog& d, const std::string& name) {
    auto* list = d.findChild<QTreeWidget*>("exportFiles");
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
      if (list->topLevelItem(i)->text(0).toStdString() == name) return list->topLevelItem(i);
    }
    ADD_FAILURE() << "no row " << name;
    return nullptr;
  }
  // A mat2 of the test's own: a shell script of `body`.
  std::string fakeMat2(const std::string& body) {
    // Mode 0700 makes the script executable, so the dialog can run it as mat2.
    const std::string mat2 = scratch_.Sub("mat2");
    EXPECT_TRUE(fs::WriteNewFile(mat2, "#!/bin/sh\n" + body + "\n", 0700));
    return mat2;
  }
  // Tools without a working sandbox, and with `mat2`.
  ExportTools unconfined(const std::string& mat2, std::chrono::seconds deadline = 60s) {
    // The bwrap path is in the scratch folder and never written, so the dialog finds no working
    // sandbox.
    return ExportTools{.mat2 = mat2, .bwrap = scratch_.Sub("no-bwrap"), .mat2Deadline = deadline};
  }
  // Runs the event loop until `signal` fires or 180000 ms (three minutes) pass; false on timeout.
  static bool waitFor(ExportDialog& d, void (ExportDialog::*signal)()) {
    QSignalSpy spy(&d, signal);
    return spy.wait(180000);
  }

  ScratchDir scratch_;
  std::string inbox_, dest_, missing_;
  std::vector<std::string> files_;
};

TEST_F(ExportDialogTest, ExportedCopiesCarryNoMetadataAndTheInboxStaysAsItWas) {
  // The skip message names whichever tool makeDocuments found missing.
  if (!makeDocuments()) GTEST_SKIP() << missing_ << " is not installed";
  if (::access("/usr/bin/mat2", X_OK) != 0) GTEST_SKIP() << "mat2 is not installed";
  const std::string photo = std::string(kTs) + "-photo.jpg";
  const std::string pdf = std::string(kTs) + "-report.pdf";
  const std::string odt = std::string(kTs) + "-draft.odt";
  const std::string odd = std::string(kTs) + "-notes.qqq";
  // Checks that each document carries the author before export; without this, its absence
  // afterwards would prove nothing.
  for (const std::string& f : {photo, pdf, odt}) {
    EXPECT_THAT(exif(inbox_ + "/" + f), HasSubstr("Jane Source")) << f << ": no author to remove";
  }
  EXPECT_THAT(exif(inbox_ + "/" + photo), HasSubstr("GPS Latitude"));
  std::map<std::string, std::string> before;
  // Snapshot of all five inbox files, compared after export to show that cleaning touched copies
  // only.
  for (const std::string& f : files_) before[f] = e2e::ReadText(inbox_ + "/" + f);
  // A file of the same name is already on the stick.
  ASSERT_TRUE(fs::WriteNewFile(dest_ + "/" + photo, "theirs", 0600));

  // bwrap through a wrapper that notes what it runs: mat2 reads the
  // documents inside the sandbox.
  const std::string log = scratch_.Sub("bwrap.log");
  // The wrapper appends its arguments to the log and then execs the real bwrap, so the commands
  // run inside the sandbox can be checked afterwards.
  const std::string bwrap = scratch_.Sub("bwrap");
  ASSERT_TRUE(fs::WriteNewFile(
      bwrap, "#!/bin/sh\necho \"$*\" >>'" + log + "'\nexec /usr/bin/bwrap \"$@\"\n", 0700));
  ExportDialog dialog(inbox_, files_, ExportTools{.bwrap = bwrap}, nullptr);
  EXPECT_TRUE(dialog.findChild<QCheckBox*>("removeMetadata")->isChecked());
  EXPECT_TRUE(dialog.findChild<QLabel*>("mat2Note")->isHidden()) << "the sandbox works here";
  EXPECT_TRUE(dialog.findChild<QPushButton*>("readUnconfined")->isHidden());
  // With a working sandbox, inspection starts on its own once the dialog is built.
  ASSERT_TRUE(waitFor(dialog, &ExportDialog::inspected));
  EXPECT_THAT(row(dialog, photo)->text(1).toStdString(), HasSubstr("metadata entries"));
  EXPECT_THAT(row(dialog, pdf)->text(1).toStdString(), HasSubstr("metadata entries"));
  EXPECT_THAT(row(dialog, odd)->text(1).toStdString(), HasSubstr("Cannot be cleaned"));
  // A file mat2 cannot clean starts unticked.
  EXPECT_EQ(row(dialog, odd)->checkState(0), Qt::Unchecked);

  dialog.setDestination(QString::fromStdString(dest_));
  dialog.startExport();
  ASSERT_TRUE(waitFor(dialog, &ExportDialog::exported));
  const std::string summary = dialog.summary().toStdString();
  // Four of the five files are ticked (text, PDF, JPEG, ODT); the unknown format is held back.
  EXPECT_THAT(summary, HasSubstr("Exported 4 of 4 files"));
  EXPECT_THAT(summary, HasSubstr("Held back, as mat2 cannot clean them: " + odd));
  EXPECT_THAT(summary, Not(HasSubstr("Left uncleaned")));
  // The photo's name is taken on the stick, so " (2)" goes before the extension.
  EXPECT_THAT(summary, HasSubstr(photo + " as " + std::string(kTs) + "-photo (2).jpg"));

  EXPECT_EQ(e2e::ReadText(dest_ + "/" + photo), "theirs") << "overwritten";
  EXPECT_NE(::access((dest_ + "/" + odd).c_str(), F_OK), 0) << "held back, yet exported";
  // The cleaned copies must show no author, no GPS tag, and no exiftool error that would mean a
  // damaged file.
  for (const std::string& f : {std::string(kTs) + "-photo (2).jpg", pdf, odt}) {
    const std::string meta = exif(dest_ + "/" + f);
    EXPECT_THAT(meta, Not(HasSubstr("Jane Source"))) << f << ":\n" << meta;
    EXPECT_THAT(meta, Not(HasSubstr("GPS"))) << f << ":\n" << meta;
    EXPECT_THAT(meta, Not(HasSubstr("Error"))) << f << ":\n" << meta;
  }
  // The text file is copied byte for byte.
  EXPECT_EQ(e2e::ReadText(dest_ + "/" + kTs + ".txt"), "Here are the documents.\n");
  for (const std::string& f : files_) {
    EXPECT_EQ(e2e::ReadText(inbox_ + "/" + f), before[f]) << f << " changed in the inbox";
  }
  const std::string ran = e2e::ReadText(log);
  // Shows that mat2 ran in the sandbox, listing metadata on the inbox file itself ("-s") and
  // cleaning only copies ("--inplace").
  EXPECT_THAT(ran, HasSubstr("--unshare-all"));
  EXPECT_THAT(ran, HasSubstr("mat2 -s -- " + inbox_ + "/" + pdf));
  EXPECT_THAT(ran, HasSubstr("mat2 --inplace -- "));

  // Ticked, the unsupported file goes too, and the summary names it.
  row(dialog, odd)->setCheckState(0, Qt::Checked);
  // The second export counts one file, the one ticked just now, and copies it with its metadata.
  dialog.startExport();
  ASSERT_TRUE(waitFor(dialog, &ExportDialog::exported));
  EXPECT_THAT(dialog.summary().toStdString(), HasSubstr("Exported 1 of 1 file to"));
  EXPECT_THAT(dialog.summary().toStdString(),
              HasSubstr("Left uncleaned, with their metadata: " + odd));
  EXPECT_EQ(e2e::ReadText(dest_ + "/" + odd), "a format nobody knows");
}

// A text file of the same name already on the stick; the copy must not replace it.
TEST_F(ExportDialogTest, WithoutMat2TheDialogSaysHowToGetItAndCopiesAsTheyAre) {
  ASSERT_TRUE(fs::WriteNewFile(dest_ + "/" + kTs + ".txt", "theirs", 0600));
  // The mat2 path is never created, so the dialog finds no mat2.
  ExportDialog dialog(inbox_, files_, ExportTools{.mat2 = scratch_.Sub("no-mat2")}, nullptr);
  auto* remove = dialog.findChild<QCheckBox*>("removeMetadata");
  EXPECT_FALSE(remove->isChecked());
  EXPECT_FALSE(remove->isEnabled());
  auto* note = dialog.findChild<QLabel*>("mat2Note");
  EXPECT_FALSE(note->isHidden());
  EXPECT_THAT(note->text().toStdString(), HasSubstr("mat2 is not installed"));
  EXPECT_THAT(note->text().toStdString(), HasSubstr("\"apt install mat2\""));

  dialog.setDestination(QString::fromStdString(dest_));
  dialog.startExport();
  ASSERT_TRUE(waitFor(dialog, &ExportDialog::exported));
  // No makeDocuments here, so the three SetUp files are all exported, the unknown format included,
  // since nothing is cleaned.
  EXPECT_THAT(dialog.summary().toStdString(), HasSubstr("Exported 3 of 3 files"));
  auto* progress = dialog.findChild<QProgressBar*>("exportProgress");
  EXPECT_FALSE(progress->isHidden());
  EXPECT_EQ(progress->value(), progress->maximum());
  EXPECT_THAT(dialog.summary().toStdString(), HasSubstr("Left uncleaned, with their metadata: "));
  EXPECT_EQ(e2e::ReadText(dest_ + "/" + kTs + ".txt"), "theirs");
  EXPECT_EQ(e2e::ReadText(dest_ + "/" + kTs + " (2).txt"), "Here are the documents.\n");
  // pdfWithAuthor is deterministic, so equality shows the PDF was copied unchanged, author
  // included.
  EXPECT_EQ(e2e::ReadText(dest_ + "/" + kTs + "-report.pdf"), pdfWithAuthor());
}

// Without a working sandbox, no mat2 reads a sender's file until the
// operator has said to go on without one.
TEST_F(ExportDialogTest, WithoutTheSandboxMat2RunsOnlyAfterConsent) {
  const std::string log = scratch_.Sub("mat2.log");
  const std::string pdf = std::string(kTs) + "-report.pdf";
  // The fake mat2 logs every call; for "-s -- path" it prints one metadata entry for $3, the path;
  // every call exits 0.
  const ExportTools tools = unconfined(
      fakeMat2("echo \"$*\" >>'" + log +
               "'\n[ \"$1\" = -s ] && printf '[+] Metadata for %s:\\n  Author: Jane\\n' \"$3\"\n"
               "exit 0"));
  {
    // Scoped so the first dialog is destroyed before the log is checked.
    ExportDialog dialog(inbox_, files_, tools, nullptr);
    auto* note = dialog.findChild<QLabel*>("mat2Note");
    EXPECT_FALSE(note->isHidden());
    EXPECT_THAT(note->text().toStdString(), HasSubstr("outside a sandbox"));
    EXPECT_THAT(note->text().toStdString(), HasSubstr("has not read them"));
    EXPECT_FALSE(dialog.findChild<QPushButton*>("readUnconfined")->isHidden());
    // Without a sandbox, nothing is inspected until consent.
    EXPECT_FALSE(dialog.busy());
    EXPECT_EQ(row(dialog, pdf)->text(1).toStdString(), "not examined");
    dialog.setDestination(QString::fromStdString(dest_));
    // Export stays disabled while removing metadata is ticked and the files are unread.
    EXPECT_FALSE(dialog.findChild<QPushButton*>("exportStart")->isEnabled())
        << "cleaning needs mat2 to read the files first";
    // Exported as they are, the files pass through no mat2.
    dialog.findChild<QCheckBox*>("removeMetadata")->setChecked(false);
    dialog.startExport();
    ASSERT_TRUE(waitFor(dialog, &ExportDialog::exported));
    EXPECT_THAT(dialog.summary().toStdString(), HasSubstr("Exported 3 of 3 files"));
  }
  // The log file exists only if the fake mat2 ran at least once.
  EXPECT_NE(::access(log.c_str(), F_OK), 0) << "mat2 ran unasked:\n" << e2e::ReadText(log);

  // Once the operator goes on, mat2 lists the metadata and cleans the copies.
  const std::string dest2 = scratch_.Sub("stick2", true);
  ExportDialog dialog(inbox_, files_, tools, nullptr);
  // Clicking the button gives consent; inspection starts and the button hides.
  dialog.findChild<QPushButton*>("readUnconfined")->click();
  ASSERT_TRUE(waitFor(dialog, &ExportDialog::inspected));
  EXPECT_TRUE(dialog.findChild<QPushButton*>("readUnconfined")->isHidden());
  // The single "Author: Jane" line the fake prints is counted as one entry.
  EXPECT_THAT(row(dialog, pdf)->text(1).toStdString(), HasSubstr("1 metadata entry,"));
  EXPECT_THAT(e2e::ReadText(log), HasSubstr("-s -- " + inbox_ + "/" + pdf));
  dialog.setDestination(QString::fromStdString(dest2));
  dialog.startExport();
  ASSERT_TRUE(waitFor(dialog, &ExportDialog::exported));
  EXPECT_THAT(dialog.summary().toStdString(), HasSubstr("Exported 3 of 3 files"));
  EXPECT_THAT(dialog.summary().toStdString(), Not(HasSubstr("Left uncleaned")));
  EXPECT_THAT(e2e::ReadText(log), HasSubstr("--inplace -- "));
}

// A mat2 that hangs, and a helper it started, are killed at the deadline;
// the file is held back and its row says why.
TEST_F(ExportDialogTest, HangingMat2IsStoppedAtItsDeadline) {
  const std::string pids = scratch_.Sub("pids");
  // The fake starts a background sleep, records its pid, then execs sleep, so the mat2 process
  // itself never ends.
  const std::string mat2 = fakeMat2("sleep 100000 &\necho $! >>'" + pids + "'\nexec sleep 100000");
  // Kept alive for the whole test, while the recorded helpers are reaped below.
  const quorvel::testing::OrphanAdopter adopter;
  // A 1 s deadline, so the stop comes well inside waitFor's limit.
  ExportDialog dialog(inbox_, files_, unconfined(mat2, 1s), nullptr);
  dialog.readWithoutSandbox();
  ASSERT_TRUE(waitFor(dialog, &ExportDialog::inspected));
  // Every file was read by the hanging mat2, so each row reports the stop and holds its file back.
  for (const std::string& f : files_) {
    EXPECT_THAT(row(dialog, f)->text(1).toStdString(),
                HasSubstr("Cannot be cleaned: mat2 did not finish within 1 second and was "
                          "stopped. Held back"))
        << f;
  }
  // Each helper that got as far as starting was killed with its mat2.
  for (pid_t helper : quorvel::testing::OrphanAdopter::Listed(pids)) {
    // Each recorded helper must have ended by a signal, not run on.
    EXPECT_TRUE(quorvel::testing::Killed(quorvel::testing::OrphanAdopter::Reap(helper)));
  }
}

// Closing the dialog kills a mat2 still at work at once, its deadline
// still an hour away.
TEST_F(ExportDialogTest, ClosingTheDialogStopsMat2) {
  const std::string pids = scratch_.Sub("pids");
  const std::string fifo = scratch_.Sub("started");
  // The FIFO tells the test when mat2 has recorded its helper's pid.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Non-blocking, so opening the read end does not wait for a writer; once it is open, the
  // script's echo into the FIFO can complete.
  const int started = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(started, 0);
  const std::string mat2 = fakeMat2("sleep 100000 &\necho $! >>'" + pids + "'\necho started >'" +
                                    fifo + "'\nexec sleep 100000");
  const quorvel::testing::OrphanAdopter adopter;
  auto dialog = std::make_unique<ExportDialog>(inbox_, files_, unconfined(mat2, 3600s), nullptr);
  dialog->readWithoutSandbox();
  pollfd p{started, POLLIN, 0};
  // Waits up to 60 s for "started"; by then the helper's pid is in the file.
  ASSERT_EQ(::poll(&p, 1, 60 * 1000), 1) << "mat2 did not start";
  ::close(started);
  // The deadline is an hour away, so any kill within this test comes from closing the dialog.
  dialog->reject();
  const std::vector<pid_t> helpers = quorvel::testing::OrphanAdopter::Listed(pids);
  // Exactly one mat2 got as far as starting a helper before the dialog was closed.
  ASSERT_EQ(helpers.size(), 1U);
  EXPECT_TRUE(quorvel::testing::Killed(quorvel::testing::OrphanAdopter::Reap(helpers[0])))
      << "mat2 ran on after the dialog was closed";
  // The dialog is destroyed only after the helper has been checked.
  dialog.reset();
}

}  // namespace
}  // namespace quorvel::app
