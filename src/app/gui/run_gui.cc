#include <memory>
#include <utility>

#include <QApplication>

#include "app/gui/reader_window.h"
#include "app/gui/window.h"
#include "reader/instance.h"

namespace quorvel::app {

namespace {

Result<RunningReader> startReader(const reader::Config& cfg, reader::Hooks hooks) {
  Result<std::shared_ptr<reader::Instance>> started = reader::Start(cfg, std::move(hooks));
  if (!started) return Fail(std::move(started).error());
  std::shared_ptr<reader::Instance> inst = std::move(*started);
  return RunningReader{
      .outDir = inst->OutDir(),
      .receiveLoop = [inst] { (void)inst->ReceiveLoop(); },
      .close = [inst] { inst->Close(); },
  };
}

}  // namespace

void runGUI(const reader::Config& cfg) {
  // Qt keeps references to argc and argv for the application's lifetime. The
  // command line is the entry's: Qt gets none of it.
  int argc = 1;
  char name[] = "quorvel-reader";
  char* argv[] = {name, nullptr};
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral(QUORVEL_APP_ID));
  QGuiApplication::setDesktopFileName(QStringLiteral(QUORVEL_APP_ID));

  ReaderWindow window;
  window.startWith([&cfg](reader::Hooks hooks) { return startReader(cfg, std::move(hooks)); });
  QApplication::exec();
}

}  // namespace quorvel::app
