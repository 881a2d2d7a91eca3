// SPDX-License-Identifier: GPL-3.0-or-later
// A temporary directory for one test, removed with everything in it.
#pragma once

#include <stdlib.h>

#include <string>

#include <gtest/gtest.h>

#include "common/fs.h"
#include "common/path.h"

namespace quorvel::desk {

class Scratch {
 public:
  Scratch() {
    char tmpl[] = "/tmp/quorvel-desk-XXXXXX";
    EXPECT_NE(::mkdtemp(tmpl), nullptr);
    root_ = tmpl;
  }
  ~Scratch() { (void)fs::RemoveAll(root_); }
  const std::string& root() const { return root_; }
  // Writes `text` to the file `rel`, making its directories.
  std::string put(const std::string& rel, const std::string& text, mode_t mode = 0600) {
    const std::string file = path::Join({root_, rel});
    EXPECT_TRUE(fs::MkdirAll(path::Dir(file), 0700));
    (void)::unlink(file.c_str());
    EXPECT_TRUE(fs::WriteNewFile(file, text, mode)) << file;
    return file;
  }
  std::string dir(const std::string& rel) {
    const std::string d = path::Join({root_, rel});
    EXPECT_TRUE(fs::MkdirAll(d, 0700));
    return d;
  }

 private:
  std::string root_;
};

}  // namespace quorvel::desk
