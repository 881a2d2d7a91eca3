// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/gui/attachment_viewer.h"

#include <linux/close_range.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

#include <QDir>
#include <QFile>
#include <QMimeDatabase>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include "app/desk/desktop_entry.h"
#include "app/desk/mime_apps.h"
#include "app/desk/program.h"
#include "app/desk/sandbox.h"
#include "app/gui/window_parts.h"
#include "common/fs.h"
#include "common/path.h"
#include "common/subprocess.h"

namespace quorvel::app {
namespace {

constexpr qsizetype kOutputCap = qsizetype{64} * 1024;

QStringList toQt(const std::vector<std::string>& v) {
  QStringList out;
  for (const std::string& s : v) out << fromBytes(s);
  return out;
}

// The file's type by its content and name, then the types it derives from,
// most specific first.
std::vector<std::string> mimeTypes(const std::string& file) {
  const QMimeType type = QMimeDatabase().mimeTypeForFile(fromBytes(file));
  std::vector<std::string> out{type.name().toStdString()};
  for (const QString& parent : type.allAncestors()) out.push_back(parent.toStdString());
  return out;
}

// In the child, before bwrap runs, the clean start that every child of the
// reader gets: a session of its own (no controlling terminal, so no TIOCSTI
// into the user's terminal, and a process group that the window kills
// whole), every signal at its default action and none blocked, and none of
// the descriptors the reader holds (the inbox's lock, sockets): they are
// marked close-on-exec, so that QProcess's own pipe still reports a failed
// exec. Async-signal-safe calls only.
void prepareChild() {
  ::setsid();
  struct sigaction sa {};
  sa.sa_handler = SIG_DFL;
  for (int sig = 1; sig < NSIG; ++sig) {
    if (sig != SIGKILL && sig != SIGSTOP) ::sigaction(sig, &sa, nullptr);
  }
  sigset_t none;
  sigemptyset(&none);
  ::pthread_sigmask(SIG_SETMASK, &none, nullptr);
  ::syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC);
}

// bwrap's own environment: the helpers' allow list. The viewer inside gets
// its environment, the display's variables among them, from bwrap's
// arguments alone (--clearenv, then --setenv).
QProcessEnvironment bwrapEnvironment() {
  QProcessEnvironment env;
  for (const std::string& e : desk::ProgramEnv(proc::CurrentEnv())) {
    const std::size_t eq = e.find('=');
    env.insert(fromBytes(e.substr(0, eq)), fromBytes(e.substr(eq + 1)));
  }
  return env;
}

// The direct children of `pid`. bwrap's inner process calls setsid() for
// --new-session and so leaves the group; it is the PID namespace's first
// process, and killing it ends everything the viewer started.
std::vector<pid_t> childrenOf(pid_t pid) {
  std::vector<pid_t> out;
  QDir proc(QStringLiteral("/proc"));
  for (const QString& entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    bool number = false;
    const pid_t child = entry.toInt(&number);
    if (!number) continue;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
    if (!stat.open(QIODevice::ReadOnly)) continue;
    const QByteArray line = stat.readAll();
    // pid (comm) state ppid ...: comm may hold spaces and parentheses.
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0) continue;
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    if (fields.size() > 1 && fields[1].toInt() == pid) out.push_back(child);
  }
  return out;
}

}  // namespace

// A directory of this user's only, removed with what it holds.
struct DesktopViewer::KeyDir {
  std::string path;
  KeyDir() = default;
  KeyDir(const KeyDir&) = delete;
  KeyDir& operator=(const KeyDir&) = delete;
  ~KeyDir() {
    if (!path.empty()) (void)fs::RemoveAll(path);
  }
  Status make(const std::string& runtimeDir) {
    std::string tmpl =
        (runtimeDir.empty() ? std::string("/tmp") : runtimeDir) + "/quorvel-viewer-XXXXXX";
    if (::mkdtemp(tmpl.data()) == nullptr) {
      return Fail(Error::Sys("make a private directory", tmpl, errno));
    }
    path = tmpl;
    return {};
  }
};

namespace {

bool within(const std::string& file, const desk::SystemPath& p) {
  return p.linkTarget.empty() && (file == p.path || file.starts_with(p.path + "/"));
}

}  // namespace

DesktopViewer::DesktopViewer(std::string bwrap, QObject* parent)
    : QObject(parent), bwrap_(std::move(bwrap)) {}

DesktopViewer::~DesktopViewer() {
  for (QProcess* p : viewers_) {
    p->disconnect(this);
    // The group holds both bwrap processes; the viewer lives in the PID
    // namespace of the inner one and dies with it. Killing only the outer
    // one would leave the inner one running when it had not yet armed its
    // --die-with-parent.
    if (const qint64 pid = p->processId(); pid > 0) {
      for (pid_t inner : childrenOf(static_cast<pid_t>(pid))) ::kill(inner, SIGKILL);
      ::kill(static_cast<pid_t>(-pid), SIGKILL);
    }
    p->kill();
    p->waitForFinished(5000);
  }
}

void DesktopViewer::setPrivateDirs(std::vector<std::string> dirs) {
  privateDirs_ = std::move(dirs);
}

int DesktopViewer::running() const { return static_cast<int>(viewers_.size()); }

QString DesktopViewer::sandboxProblem() {
  if (!checked_) {
    Status ok = desk::CheckSandbox(bwrap_);
    problem_ = ok ? QString() : fromBytes(ok.error().message());
    checked_ = true;
  }
  if (!problem_.isEmpty()) return problem_;
  // Asked each time: the display's access control may change while the
  // window is open.
  return fromBytes(desk::ViewerDisplayProblem(desk::SandboxHostFromEnvironment()));
}

Result<QString> DesktopViewer::open(const std::string& file, bool sandboxed) {
  if (sandboxed) {
    if (const QString problem = sandboxProblem(); !problem.isEmpty()) {
      return Fail(problem.toStdString());
    }
  }
  const desk::XdgDirs dirs = desk::XdgDirsFromEnvironment();
  QV_ASSIGN_OR_RETURN(const desk::DesktopEntry app,
                      desk::DefaultApplication(dirs, mimeTypes(file)));
  QString name = fromBytes(app.name.empty() ? path::Base(app.path) : app.name);

  if (!sandboxed) {
    QV_ASSIGN_OR_RETURN(std::vector<std::string> command, desk::ExecArguments(app, file));
    const std::string program = desk::FindProgram(command.front(), dirs.path);
    if (program.empty())
      return Fail("the program " + command.front() + " of " + app.path + " is not installed");
    QProcess p;
    p.setProgram(fromBytes(program));
    p.setArguments(toQt({command.begin() + 1, command.end()}));
    // The user's own application, with the user's own settings: not the
    // reader's toolkit state in the data directory.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const std::string& var : desk::XdgVariables()) {
      const std::string value = desk::OriginalXdgVariable(var);
      if (value.empty()) {
        env.remove(fromBytes(var));
      } else {
        env.insert(fromBytes(var), fromBytes(value));
      }
    }
    p.setProcessEnvironment(env);
    p.setStandardInputFile(QProcess::nullDevice());
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    if (!p.startDetached())
      return Fail("cannot start " + program + ": " + p.errorString().toStdString());
    return name;
  }

  const std::string inside = desk::SandboxDocumentPath(path::Base(file));
  QV_ASSIGN_OR_RETURN(std::vector<std::string> command, desk::ExecArguments(app, inside));
  desk::SandboxHost host = desk::SandboxHostFromEnvironment();
  // The program must be one the sandbox shows: an application installed in
  // the home directory is not there.
  const std::string found = desk::FindProgram(command.front(), dirs.path);
  if (found.empty()) {
    return Fail("the program " + command.front() + " of " + app.path + " is not installed");
  }
  // Where the program really lies: /bin/sh is /usr/bin/sh on a merged
  // /usr, and a link in /usr/bin may lead into the home directory.
  char real[PATH_MAX];
  const std::string program = ::realpath(found.c_str(), real) != nullptr ? real : found;
  if (std::none_of(host.system.begin(), host.system.end(),
                   [&](const desk::SystemPath& p) { return within(program, p); })) {
    return Fail("the program " + program +
                " lies outside the system directories that the sandbox shows (/usr, /opt)");
  }
  host.hidden = privateDirs_;
  host.hidden.push_back(path::Dir(file));
  // The viewer's untrusted X key lives as long as the viewer.
  auto keyDir = std::make_shared<KeyDir>();
  QV_RETURN_IF_ERROR(keyDir->make(host.runtimeDir));
  QV_RETURN_IF_ERROR(desk::PrepareX11Display(host, keyDir->path));
  QV_ASSIGN_OR_RETURN(std::vector<std::string> args,
                      desk::BwrapArguments(host, file, inside, command));
  const std::string bwrap = desk::FindInPath(bwrap_);

  auto* p = new QProcess(this);
  p->setProgram(fromBytes(bwrap));
  p->setArguments(toQt(args));
  p->setProcessEnvironment(bwrapEnvironment());
  p->setChildProcessModifier(prepareChild);
  p->setProcessChannelMode(QProcess::MergedChannels);
  p->setStandardInputFile(QProcess::nullDevice());
  auto output = std::make_shared<QByteArray>();
  connect(p, &QProcess::readyReadStandardOutput, this, [p, output] {
    const QByteArray chunk = p->readAllStandardOutput();
    output->append(chunk.left(std::max<qsizetype>(0, kOutputCap - output->size())));
  });
  const QString shownFile = fromBytes(file);
  keyDirs_.emplace(p, keyDir);
  connect(p, &QProcess::finished, this,
          [this, p, output, shownFile](int code, QProcess::ExitStatus st) {
            output->append(p->readAllStandardOutput().left(
                std::max<qsizetype>(0, kOutputCap - output->size())));
            viewers_.erase(std::remove(viewers_.begin(), viewers_.end(), p), viewers_.end());
            keyDirs_.erase(p);
            p->deleteLater();
            emit viewerEnded(shownFile, st == QProcess::NormalExit ? code : 128 + 9, *output);
          });
  p->start();
  if (!p->waitForStarted(10000)) {
    const std::string why = p->errorString().toStdString();
    keyDirs_.erase(p);
    delete p;
    return Fail("cannot start " + bwrap + ": " + why);
  }
  viewers_.push_back(p);
  return name;
}

}  // namespace quorvel::app
