// SPDX-License-Identifier: GPL-3.0-or-later
// A window built as runGUI builds it, with fake desktop seams, its hooks, an
// inbox directory and a state directory.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>
#include <QTreeView>

#include "app/gui/attachment_panel.h"
#include "app/gui/attachment_viewer.h"
#include "app/gui/folder_warning.h"
#include "app/gui/inbox_filter.h"
#include "app/gui/inbox_model.h"
#include "app/gui/reader_window.h"
#include "app/gui/translations.h"
#include "app/gui/ui_language.h"
#include "common/fs.h"
#include "common/path.h"
#include "common/unique_fd.h"

namespace quorvel::app {

using namespace std::chrono_literals;

struct Calls {
  QStringList opened, folders, warned, failures, alerts;
  std::vector<int> notified;
  std::vector<Alarm> alarms;
  int folderWarnings = 0;
  bool folderFails = false;
  QString sandboxProblem;   // what the fake viewer says of the sandbox
  std::string openFailure;  // the fake viewer's failure, when set
};

class FakeViewer : public AttachmentViewer {
 public:
  explicit FakeViewer(Calls& calls) : calls_(calls) {}
  QString sandboxProblem() override { return calls_.sandboxProblem; }
  Result<QString> open(const std::string& file, bool sandboxed) override {
    if (!calls_.openFailure.empty()) return Fail(calls_.openFailure);
    calls_.opened << QString::fromStdString(file) + (sandboxed ? " [sandbox]" : " [unsandboxed]");
    return QStringLiteral("Viewer");
  }

 private:
  Calls& calls_;
};

class FakeOpener : public DesktopOpener {
 public:
  explicit FakeOpener(Calls& calls) : calls_(calls) {}
  Status showFolder(const QString& dir) override {
    calls_.folders << dir;
    if (calls_.folderFails) return Fail(Error("no program to open folders was found"));
    return {};
  }

 private:
  Calls& calls_;
};

class FakeNotifier : public Notifier {
 public:
  explicit FakeNotifier(Calls& calls) : calls_(calls) {}
  void submissionArrived(int newCount) override { calls_.notified.push_back(newCount); }
  void alarm(Alarm alarm) override { calls_.alarms.push_back(alarm); }

 private:
  Calls& calls_;
};

inline const std::string kPublicKey(64, 'a');

// Runs the event loop until `done` holds; false after a long wait.
template <class Pred>
inline bool waitFor(Pred done, std::chrono::milliseconds limit = 30s) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    QTest::qWait(5);
  }
  return true;
}

// The window's texts in `language` while this lives, installed as the
// program installs them, and the layout mirrored for a language written
// right to left; English again after. Made before the widgets, which take
// their texts when they are built. No language: the English the window is
// written in.
class LanguageScope {
 public:
  LanguageScope() = default;
  explicit LanguageScope(const QString& language) : set_(true) {
    UseInterfaceLanguage({language}, installTranslators(*QCoreApplication::instance(), {language}));
  }
  ~LanguageScope() {
    if (!set_) return;
    installTranslators(*QCoreApplication::instance(), {});
    QLocale::setDefault(QLocale::c());
    QGuiApplication::setLayoutDirection(Qt::LeftToRight);
  }
  LanguageScope(const LanguageScope&) = delete;
  LanguageScope& operator=(const LanguageScope&) = delete;

 private:
  bool set_ = false;
};

class ReaderWindowTest : public ::testing::Test {
 protected:
  ReaderWindowTest() = default;
  // The window in `language`; see LanguageScope.
  explicit ReaderWindowTest(const QString& language) : language_(language) {}

  void SetUp() override {
    char tmpl[] = "/tmp/quorvel-gui-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    dir_ = root_ + "/inbox";
    state_ = root_ + "/state";
    ASSERT_TRUE(fs::MkdirAll(dir_, 0700));
    window_.setOpener(std::make_unique<FakeOpener>(calls_));
    window_.setNotifier(std::make_unique<FakeNotifier>(calls_));
    window_.setViewer(std::make_unique<FakeViewer>(calls_));
    window_.setOpenWarning([this](QWidget*, const QString& name, const QString& problem) {
      calls_.warned << name + (problem.isEmpty() ? "" : " / " + problem);
      return choice_;
    });
    window_.findChild<AttachmentPanel*>("attachmentPanel")
        ->setAlert([this](QWidget*, const QString& title, const QString& text) {
          calls_.alerts << title + ": " + text;
        });
    window_.setFolderWarning([this](QWidget*) {
      ++calls_.folderWarnings;
      return acceptFolder_;
    });
    window_.setFailureBox(
        [this](QWidget*, const QString&, const QString& text) { calls_.failures << text; });
  }
  void TearDown() override { (void)fs::RemoveAll(root_); }

  template <class W = QLabel>
  W* child(const char* name) {
    W* w = window_.findChild<W*>(name);
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  QString status() { return child("statusLabel")->text(); }
  QTreeView* list() { return child<QTreeView>("list"); }
  QTextEdit* content() { return child<QTextEdit>("content"); }
  QListWidget* attachments() { return child<QListWidget>("attachments"); }
  // The events without their times.
  QStringList events() {
    QStringList out;
    auto* e = child<QListWidget>("events");
    for (int i = 0; i < e->count(); ++i) out << e->item(i)->text().mid(10);
    return out;
  }
  // Each listed row as its received time, its text and, when it has any,
  // "[<attachments>]".
  QStringList rows() {
    QStringList out;
    QAbstractItemModel* model = list()->model();
    for (int r = 0; model != nullptr && r < model->rowCount(); ++r) {
      QString row = model->index(r, InboxModel::kReceived).data().toString() + "  " +
                    model->index(r, InboxModel::kText).data().toString();
      const QString count = model->index(r, InboxModel::kAttachments).data().toString();
      if (!count.isEmpty()) row += "  [" + count + "]";
      out << row;
    }
    return out;
  }
  bool bold(int row) {
    return list()->model()->index(row, 0).data(Qt::FontRole).value<QFont>().bold();
  }
  void clickRow(int row) {
    QRect rect = list()->visualRect(list()->model()->index(row, 0));
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, rect.center());
  }
  void put(const std::string& name, const std::string& data) {
    ASSERT_TRUE(fs::WriteNewFile(path::Join({dir_, name}), data, 0600));
  }
  // The same without the flush to disk, for inboxes of many files.
  void putUnflushed(const std::string& name, std::string_view data) {
    fs::UniqueFd fd(
        ::open(path::Join({dir_, name}).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    ASSERT_GE(fd.get(), 0) << name;
    ASSERT_EQ(::write(fd.get(), data.data(), data.size()), static_cast<ssize_t>(data.size()));
  }
  // A stored submission: its files, then the hooks the reader calls.
  void submit(const std::string& name, const std::string& text, const std::string& ts = {},
              const std::vector<std::string>& files = {}) {
    put(name, text);
    hooks_.Emit(reader::event::Text{path::Join({dir_, name}), text});
    for (const std::string& f : files) {
      put(fmt::format("{}-{}", ts, f), "data of " + f);
      hooks_.Emit(reader::event::Attachment{path::Join({dir_, fmt::format("{}-{}", ts, f)}),
                                            8 + static_cast<std::int64_t>(f.size())});
    }
  }
  void startOK(
      std::function<void()> close = nullptr, std::function<void()> loop = [] {}) {
    window_.startWith([&](const reader::Hooks&) -> Result<RunningReader> {
      return RunningReader{.outDir = dir_,
                           .stateDir = state_,
                           .indexDir = state_,
                           .keyFile = state_ + "/privkey.hex",
                           .publicKeyHex = kPublicKey,
                           .newKey = newKey_,
                           .loopback = true,
                           .weakConfinement = weakConfinement_,
                           .receiveLoop = std::move(loop),
                           .close = std::move(close)};
    });
  }
  // Puts a file in the inbox as a hand would, without a hook, and waits until
  // it is listed. The folder watch reports in the order files came, so the
  // window has then taken in every file put before it, and whatever it does
  // for them has been done. A file put by hand draws no notification.
  void putListed(const std::string& name, const std::string& text) {
    put(name, text);
    ASSERT_TRUE(waitFor([&] { return rows().join('\n').contains(QString::fromStdString(text)); }))
        << name;
  }
  // Until the inbox watcher's first reading is in the list.
  bool listed() {
    return waitFor([this] {
      auto* m = qobject_cast<InboxFilter*>(list()->model());
      return m != nullptr && m->inbox()->scanned();
    });
  }
  void showAndWait() {
    window_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
  }

  std::string root_, dir_, state_;
  Calls calls_;
  OpenChoice choice_ = OpenChoice::kCancel;
  bool acceptFolder_ = true;
  bool newKey_ = false;
  std::string weakConfinement_;  // what startOK's reader says the confinement lacks
  LanguageScope language_;
  ReaderWindow window_;
  reader::Hooks hooks_ = window_.makeHooks();
};

}  // namespace quorvel::app
