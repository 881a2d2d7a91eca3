// SPDX-License-Identifier: GPL-3.0-or-later
// One QApplication for the whole test binary, made on the main thread before
// the first test and destroyed after the last.
#include <memory>

#include <gtest/gtest.h>
#include <QApplication>

#include "app/gui/translations.h"

namespace {

class QtEnvironment : public ::testing::Environment {
 public:
  // The English translation, as the program installs it: the texts with a
  // count take their English plural forms from it.
  void SetUp() override {
    app_ = std::make_unique<QApplication>(argc_, argv_);
    quorvel::app::installTranslators(*app_, {});
  }
  void TearDown() override { app_.reset(); }

 private:
  int argc_ = 1;
  char name_[9] = "gui_test";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QApplication> app_;
};

[[maybe_unused]] ::testing::Environment* const qtEnvironment =
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);

}  // namespace
