// SPDX-License-Identifier: GPL-3.0-or-later
#include "reader/frame_reports.h"

#include <utility>

#include "common/path.h"
#include "reader/receive_confinement.h"
#include "reader/store/inbox_index.h"

namespace quorvel::reader {

Status FrameReports::LeftFlushes::syncDir(const std::string& dir) {
  dirs.insert(dir);
  return {};
}

FrameReports::FrameReports(const Config& cfg, const Hooks& hooks, Env& env, bool held)
    : cfg_(cfg), hooks_(hooks), flushes_(env), held_(held) {}

Env& FrameReports::StoreEnv() { return held_ ? flushes_ : flushes_.target(); }

void FrameReports::Log(std::string line) { add(LogLine{std::move(line)}); }

void FrameReports::Note(StoreNote note) { add(std::move(note)); }

void FrameReports::Stored(StoredFiles files) { add(std::move(files)); }

void FrameReports::add(Item item) {
  items_.push_back(std::move(item));
  if (!held_) Release();
}

void FrameReports::Release() {
  std::optional<Error> notDurable;
  for (const std::string& dir : flushes_.dirs) {
    if (Status s = flushes_.target().syncDir(dir); !s && !notDurable) {
      notDurable = std::move(s).error();
    }
  }
  flushes_.dirs.clear();
  std::vector<Item> items = std::move(items_);
  items_.clear();
  for (Item& item : items) report(std::move(item), notDurable);
}

void FrameReports::report(Item item, const std::optional<Error>& notDurableCause) {
  if (auto* line = std::get_if<LogLine>(&item)) {
    hooks_.Emit(event::Log{line->text});
  } else if (auto* note = std::get_if<StoreNote>(&item)) {
    if (const auto* text = std::get_if<TextStored>(note)) {
      hooks_.Emit(event::Text{text->path, text->preview});
      notDurable(text->path, notDurableCause);
    } else if (const auto* file = std::get_if<AttachmentStored>(note)) {
      hooks_.Emit(event::Attachment{file->path, file->size});
      notDurable(file->path, notDurableCause, "an attachment");
    } else {
      hooks_.errorf(std::get<Error>(*note));
    }
  } else {
    const auto& stored = std::get<StoredFiles>(item);
    if (stored.text.empty()) return;
    // The whole text is the last file of its submission, and its own
    // report is the failure that names it.
    if (!stored.wholeText.empty()) notDurable(stored.wholeText, notDurableCause);
    recordInIndex(stored);
    hooks_.Emit(event::Stored{stored.text, stored.attachments});
  }
}

void FrameReports::notDurable(const std::string& path, const std::optional<Error>& cause,
                              std::string_view quietWhat) const {
  if (cause) hooks_.errorf(notDurableError(path, *cause, quietWhat));
}

// Notes which files were stored together, for the window: their names alone
// cannot always tell. The index lives in the receive side's directory beside
// the key, never in the inbox.
void FrameReports::recordInIndex(const StoredFiles& stored) const {
  if (cfg_.KeyFile.empty()) return;  // no reader directory to keep it in
  IndexEntry entry;
  entry.text = path::Base(stored.text);
  for (const std::string& a : stored.attachments) entry.attachments.push_back(path::Base(a));
  if (!stored.wholeText.empty()) entry.wholeText = path::Base(stored.wholeText);
  if (Status s = appendIndexEntry(receiveStateDir(cfg_.KeyFile), entry, flushes_.target()); !s) {
    hooks_.errorf(Error::Wrap("inbox index", std::move(s).error()));
  }
}

}  // namespace quorvel::reader
