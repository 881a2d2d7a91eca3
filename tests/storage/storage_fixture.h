// SPDX-License-Identifier: GPL-3.0-or-later
// A scratch inbox per test, a fixed clock, name counters shared by the test's
// submissions as by a receive task's, and a record of what storage returns,
// with paths shown relative to the inbox (as "<inbox>/" inside error
// messages) and the time stamp as {T}.
#pragma once

#include <dirent.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <deque>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "common/fs.h"
#include "reader/store/storage.h"
#include "tests/common/test_env.h"

namespace quorvel::reader::testing {

// 2024-01-02 03:04:05 UTC.
inline const auto kFixedTime = std::chrono::system_clock::from_time_t(1704164645);
inline const std::string kTs = "20240102-030405";

// `s` with every "{T}" replaced by the fixed time stamp.
inline std::string expand(std::string s) {
  for (auto at = s.find("{T}"); at != std::string::npos; at = s.find("{T}")) s.replace(at, 3, kTs);
  return s;
}

inline std::map<std::string, std::string> expand(const std::map<std::string, std::string>& m) {
  std::map<std::string, std::string> out;
  for (const auto& [k, v] : m) out[expand(k)] = v;
  return out;
}

inline std::vector<std::string> expand(const std::vector<std::string>& v) {
  std::vector<std::string> out;
  out.reserve(v.size());
  for (const auto& s : v) out.push_back(expand(s));
  return out;
}

class StorageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tmp = std::getenv("TMPDIR");
    root_ = std::string(tmp && *tmp ? tmp : "/tmp") + "/storage-test-XXXXXX";
    ASSERT_NE(::mkdtemp(root_.data()), nullptr);
    inbox_ = root_ + "/inbox";
    ASSERT_EQ(::mkdir(inbox_.c_str(), 0700), 0);
  }
  void TearDown() override { (void)fs::RemoveAll(root_); }

  // A fresh, empty inbox and no recorded events.
  void resetInbox() {
    ASSERT_TRUE(fs::RemoveAll(inbox_));
    ASSERT_EQ(::mkdir(inbox_.c_str(), 0700), 0);
    events_.clear();
    errors_.clear();
    names_ = NameCounters{};
  }

  // Records what one step of a store did, in order.
  void record(const std::vector<StoreNote>& notes) {
    for (const StoreNote& note : notes) {
      if (const auto* text = std::get_if<TextStored>(&note)) {
        events_.push_back("submission " + relative(text->path) + "|" + text->preview);
      } else if (const auto* file = std::get_if<AttachmentStored>(&note)) {
        events_.push_back("attachment " + relative(file->path) + "|" + std::to_string(file->size));
      } else {
        const Error& err = std::get<Error>(note);
        std::string m = err.message();
        const std::string dir = inbox_ + "/";
        for (auto at = m.find(dir); at != std::string::npos; at = m.find(dir)) {
          m.replace(at, dir.size(), "<inbox>/");
        }
        events_.push_back("error " + m);
        errors_.push_back(err);
      }
    }
  }

  StorageEnv env(Env* fs = &Env::Default()) {
    StorageEnv e;
    e.sys = &stamped_.emplace_back(*fs, kFixedTime);
    e.names = &names_;
    return e;
  }

  StoredFiles save(std::string_view text) { return save(text, env()); }
  StoredFiles save(std::string_view text, const StorageEnv& e) {
    StoreOutcome stored = saveSubmission(inbox_, text, e);
    record(stored.notes);
    return stored.files;
  }

  // Every entry of the inbox: a regular file's name maps to its content, any
  // other entry to "<other>".
  std::map<std::string, std::string> files() const {
    std::map<std::string, std::string> out;
    DIR* d = ::opendir(inbox_.c_str());
    if (d == nullptr) return out;
    while (dirent* e = ::readdir(d)) {
      std::string n = e->d_name;
      if (n == "." || n == "..") continue;
      struct stat st;
      std::string p = inbox_ + "/" + n;
      if (::lstat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        out[n] = fs::ReadFile(p).value_or("<unreadable>");
      } else {
        out[n] = "<other>";
      }
    }
    ::closedir(d);
    return out;
  }

  std::string relative(const std::string& path) const {
    const std::string prefix = inbox_ + "/";
    return path.starts_with(prefix) ? path.substr(prefix.size()) : "<outside> " + path;
  }

  std::string root_;
  std::string inbox_;
  std::vector<std::string> events_;
  std::vector<Error> errors_;
  NameCounters names_;
  // One stamping wrapper per env() call; a deque keeps each in place.
  std::deque<quorvel::testing::FixedWallEnv> stamped_;
};

// The Error line of a submission stored as {T}.txt that was not stored whole,
// `reasons` saying why, with its whole text kept in {T}.complete.txt.
inline std::string keptWhole(const std::string& reasons) {
  return "error submission <inbox>/{T}.txt not stored whole (" + reasons +
         "); whole text kept in <inbox>/{T}.complete.txt";
}

}  // namespace quorvel::reader::testing
