// SPDX-License-Identifier: GPL-3.0-or-later
// quorvel-reader: receives anonymous submissions through the Nym mixnet.
#include "app/entry.h"

#if QUORVEL_HAVE_GUI
#include "app/gui/window.h"
#endif

int main(int argc, char** argv) {
  quorvel::app::EntryOptions entry;
#if QUORVEL_HAVE_GUI
  entry.runGUI = quorvel::app::runWindow;
#endif
  return quorvel::app::RunEntry(argc, argv, entry);
}
