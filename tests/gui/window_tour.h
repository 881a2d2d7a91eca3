// SPDX-License-Identifier: GPL-3.0-or-later
// A tour of every window and dialog the operator can meet, each in the
// states that show texts of their own, for the tests that look at all of
// them at once: the keys they hand out, their translations, texts cut off.
#pragma once

#include <functional>
#include <string>

#include <QString>
#include <QStringList>

#include "window_fixture.h"

class QWidget;

namespace quorvel::app {

class WindowTourTest : public ReaderWindowTest {
 public:
  // Called with each window or dialog while it is shown, laid out, and its
  // name.
  using Stop = std::function<void(QWidget* window, const QString& name)>;
  // Called with texts the program hands the desktop outside its windows
  // (the notifications), and what they are.
  using Texts = std::function<void(const QString& name, const QStringList& texts)>;

 protected:
  using ReaderWindowTest::ReaderWindowTest;

  void tour(const Stop& stop, const Texts& texts = {});

  // Texts the tour shows as they are in every language: what its sender
  // wrote and named, the key and addresses, lines of the reader and the
  // kernel, and a size in the C locale's units.
  static QStringList untranslatedTexts();

  // The main window, receiving: a submission with an attachment arrived.
  void tourReceiving(const Stop& stop);
  // The main window viewing the inbox of a reader in the background.
  void tourViewing(const Stop& stop);
  void tourDialogs(const Stop& stop);
};

// The keys `window` hands out that more than one control takes, as
// "<name>: <key> is taken by <controls>": the mnemonics of its buttons and
// check boxes (hidden ones too, since what hides them can change) and of its
// labels with a buddy, and the shortcuts of its actions; then, for each
// control with a context menu of actions, the clashes in that menu.
QStringList windowClashes(QWidget* window, const QString& name);

}  // namespace quorvel::app
