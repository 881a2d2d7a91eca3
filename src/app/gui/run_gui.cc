// SPDX-License-Identifier: GPL-3.0-or-later
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

#include <QApplication>

#include "app/desk/mime_apps.h"
#include "app/gui/desktop_seams.h"
#include "app/gui/quit_signals.h"
#include "app/gui/reader_window.h"
#include "app/gui/shared_inbox.h"
#include "app/gui/shown_time.h"
#include "app/gui/translations.h"
#include "app/gui/ui_language.h"
#include "app/gui/window.h"
#include "app/receive_side.h"
#include "app/state_publisher.h"
#include "app/stop_signals.h"
#include "common/fs.h"
#include "common/path.h"
#include "reader/instance.h"
#include "reader/receive_confinement.h"
#include "reader/store/dir_lock.h"

namespace quorvel::app {

namespace {

Result<RunningReader> startReader(const reader::Config& cfg, reader::Hooks hooks) {
  auto state = std::make_shared<StatePublisher>();
  Result<std::shared_ptr<ReceiveSide>> started =
      ReceiveSide::Start(cfg, state->Tee(std::move(hooks)), &StopRequested());
  if (!started) return Fail(std::move(started).error());
  std::shared_ptr<ReceiveSide> inst = std::move(*started);
  // A state file that cannot be written leaves only viewers uninformed.
  (void)state->Started(inst->KeyFile(), inst->OutDir(), inst->Pid(), inst->PublicKeyHex());
  return RunningReader{
      .outDir = inst->OutDir(),
      .stateDir = path::Dir(inst->KeyFile()),
      .indexDir = reader::receiveStateDir(inst->KeyFile()),
      .keyFile = inst->KeyFile(),
      .publicKeyHex = inst->PublicKeyHex(),
      .newKey = inst->KeyGenerated(),
      .loopback = reader::carriesLoopbackClient(),
      .weakConfinement = reader::expectedWeakness(cfg),
      .receiveLoop =
          [inst, state] {
            (void)inst->ReceiveLoop();
            (void)state->Stopped();
          },
      .close = [inst] { inst->Close(); },
  };
}

// With a data directory, whatever the toolkit and the libraries below it
// keep (settings, caches, the font cache) goes beside the key instead of
// under the home directory. The directories are made only where the data
// directory may be: otherwise the writes fail, and still stay off $HOME.
void keepDesktopStateIn(const reader::Config& cfg, const std::string& stateDir) {
  const std::string base = path::Join({stateDir, "desktop"});
  const bool made = reader::makeDataDir(cfg.DataDir).has_value();
  for (const auto& [var, sub] : {std::pair{"XDG_CACHE_HOME", "cache"},
                                 {"XDG_CONFIG_HOME", "config"},
                                 {"XDG_DATA_HOME", "data"},
                                 {"XDG_STATE_HOME", "state"}}) {
    const std::string dir = path::Join({base, sub});
    if (made) (void)fs::MkdirAll(dir, 0700);
    // NOLINTNEXTLINE(concurrency-mt-unsafe): before the window starts any thread
    ::setenv(var, dir.c_str(), 1);
  }
}

// With no session bus running, libdbus launches one of its own on first use
// (Qt's accessibility and theme code ask for the bus under X11): a
// dbus-daemon that outlives the window, with files under the home directory.
// An address of a kind libdbus does not know makes such a connection fail
// instead.
void forbidBusAutolaunch() {
  if (std::getenv("DBUS_SESSION_BUS_ADDRESS") != nullptr) return;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && *runtime != '\0' &&
      ::access((std::string(runtime) + "/bus").c_str(), W_OK) == 0) {
    return;
  }
  // NOLINTNEXTLINE(concurrency-mt-unsafe): before the window starts any thread
  ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
}

}  // namespace

int runGUI(const reader::Config& cfg, const WindowOptions& options) {
  Result<reader::Config> resolved = reader::resolveDefaults(cfg);
  desk::KeepOriginalXdgEnvironment();  // the user's applications, for opening attachments
  forbidBusAutolaunch();
  if (resolved && !resolved->DataDir.empty()) {
    keepDesktopStateIn(*resolved, path::Dir(resolved->KeyFile));
  }
  // Resolved once: the receive side and the window then name the same paths.
  const reader::Config& settings = resolved ? *resolved : cfg;

  // Qt keeps references to argc and argv for the application's lifetime. The
  // command line is the entry's: Qt gets none of it.
  int argc = 1;
  char name[] = "quorvel-reader";
  char* argv[] = {name, nullptr};
  QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
      Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral(QUORVEL_APP_ID));
  QGuiApplication::setDesktopFileName(QStringLiteral(QUORVEL_APP_ID));
  // The desktop's languages and time formats, as every other program of the
  // session reads them.
  const EnvLookup env = ProcessEnvironment();
  const QStringList languages = RequestedLanguages(env);
  UseInterfaceLanguage(languages, installTranslators(app, languages));
  UseTimeLocale(TimeLocaleOf(env));

  ReaderWindow window;
  if (options.notify) window.setNotifier(std::make_unique<DBusNotifier>());
  // With the directories held by a reader that receives (the service), the
  // window views its inbox instead of failing.
  if (resolved) window.setSharedInbox(sharedInbox(settings));
  // Caught before the start, so that a stop during it is orderly too.
  QuitSignals quit([&window] { window.close(); });
  window.startWith(
      [&settings](reader::Hooks hooks) { return startReader(settings, std::move(hooks)); });
  QApplication::exec();
  return window.stoppedForGood() ? 1 : 0;
}

}  // namespace quorvel::app
