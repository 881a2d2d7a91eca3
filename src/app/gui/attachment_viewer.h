// SPDX-License-Identifier: GPL-3.0-or-later
// Opens an attachment in the application that the desktop's MIME database
// names for its type: inside the bubblewrap sandbox, or, when the operator
// asks for it explicitly, as an ordinary program. Either way the program
// and its arguments come from the desktop entry's Exec line, run without a
// shell.
//
// Sandboxed viewers are this object's children: they end when it goes
// (the window closing), and bwrap's --die-with-parent ends them if the
// reader dies without closing.
//
// Thread safety: event thread only.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QObject>
#include <QString>

#include "common/error.h"

class QProcess;

namespace quorvel::app {

// The seam the attachment panel opens files through.
class AttachmentViewer {
 public:
  virtual ~AttachmentViewer() = default;
  // Why attachments cannot open in the sandbox on this machine, with how to
  // fix it; empty when they can.
  virtual QString sandboxProblem() = 0;
  // Starts the viewer of `file`; returns the application's name, or the
  // cause when nothing was started.
  virtual Result<QString> open(const std::string& file, bool sandboxed) = 0;
};

class DesktopViewer : public QObject, public AttachmentViewer {
  Q_OBJECT

 public:
  // `bwrap`: the bubblewrap program, a path or a name in PATH.
  explicit DesktopViewer(std::string bwrap = "bwrap", QObject* parent = nullptr);
  // Kills the sandboxed viewers still running.
  ~DesktopViewer() override;

  // Directories that a sandboxed viewer must never see, besides the
  // document's own (the data directory).
  void setPrivateDirs(std::vector<std::string> dirs);

  QString sandboxProblem() override;
  Result<QString> open(const std::string& file, bool sandboxed) override;

  // Sandboxed viewers still running.
  int running() const;

 signals:
  // A sandboxed viewer ended; `output` is what it printed (capped).
  void viewerEnded(const QString& file, int exitCode, const QByteArray& output);

 private:
  struct KeyDir;

  std::string bwrap_;
  std::vector<std::string> privateDirs_;
  bool checked_ = false;
  QString problem_;
  std::vector<QProcess*> viewers_;
  // Each viewer's directory with its untrusted X key, removed when it ends.
  std::map<QProcess*, std::shared_ptr<KeyDir>> keyDirs_;
};

}  // namespace quorvel::app
