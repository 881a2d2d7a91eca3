// SPDX-License-Identifier: GPL-3.0-or-later
#include "reader/link/frames.h"

#include <cstdint>
#include <string_view>
#include <utility>

#include <boost/json/basic_parser_impl.hpp>

#include "common/base64.h"
#include "nym/protocol.h"

namespace quorvel::reader {
namespace {

namespace json = boost::json;

enum class Field { kNone, kType, kMessage, kSenderTag };
enum class ValueKind { kMissing, kString, kNull, kOther };

// Member names match exactly or, failing that, ignoring letter case; the
// long s (U+017F) counts as an "s", as the senders' JSON libraries fold it.
bool foldEqual(std::string_view key, std::string_view name) {
  auto upper = [](unsigned char c) { return c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c; };
  std::size_t i = 0;
  for (char want : name) {
    if (i >= key.size()) return false;
    auto c = static_cast<unsigned char>(key[i]);
    if (c < 0x80) {
      if (upper(c) != upper(static_cast<unsigned char>(want))) return false;
      ++i;
    } else if (key.substr(i, 2) == "\xC5\xBF" && upper(static_cast<unsigned char>(want)) == 'S') {
      i += 2;
    } else {
      return false;
    }
  }
  return i == key.size();
}

Field fieldFor(std::string_view key) {
  constexpr std::pair<std::string_view, Field> fields[] = {
      {"type", Field::kType}, {"message", Field::kMessage}, {"senderTag", Field::kSenderTag}};
  for (auto [name, field] : fields) {
    if (key == name) return field;
  }
  for (auto [name, field] : fields) {
    if (foldEqual(key, name)) return field;
  }
  return Field::kNone;
}

// Reads the top-level members of a received-message object as the parser
// meets them, without building a document: a later member of the same field
// overrides an earlier one, null leaves a text field as it was, and a value
// of the wrong kind spoils the frame. "message" is kept as it came, and only
// its final value has to be a string: as the place of its text in the frame
// while the parser hands it over in one unbroken run (no escapes), else as a
// copy.
class ReceivedHandler {
 public:
  // The frame being parsed.
  void setFrame(std::string_view frame) { frame_ = frame; }

  static constexpr std::size_t max_array_size = -1;
  static constexpr std::size_t max_object_size = -1;
  static constexpr std::size_t max_string_size = -1;
  static constexpr std::size_t max_key_size = -1;

  bool on_document_begin(json::error_code&) { return true; }
  bool on_document_end(json::error_code&) { return true; }
  bool on_array_begin(json::error_code&) { return beginCompound(); }
  bool on_array_end(std::size_t, json::error_code&) { return endCompound(); }
  bool on_object_begin(json::error_code&) { return beginCompound(); }
  bool on_object_end(std::size_t, json::error_code&) { return endCompound(); }
  bool on_string_part(json::string_view s, std::size_t, json::error_code&) {
    appendString(s);
    return true;
  }
  bool on_string(json::string_view s, std::size_t, json::error_code&) {
    appendString(s);
    member(ValueKind::kString);
    return true;
  }
  bool on_key_part(json::string_view s, std::size_t, json::error_code&) {
    if (depth_ == 1) key_.append(s.data(), s.size());
    return true;
  }
  bool on_key(json::string_view s, std::size_t, json::error_code&) {
    if (depth_ == 1) {
      key_.append(s.data(), s.size());
      field_ = fieldFor(key_);
      key_.clear();
      text_.clear();
      if (field_ == Field::kMessage) {
        message_.clear();
        inFrame_ = true;
        run_ = {};
      }
    }
    return true;
  }
  bool on_number_part(json::string_view, json::error_code&) { return true; }
  bool on_int64(std::int64_t, json::string_view, json::error_code&) { return scalar(); }
  bool on_uint64(std::uint64_t, json::string_view, json::error_code&) { return scalar(); }
  bool on_double(double, json::string_view, json::error_code&) { return scalar(); }
  bool on_bool(bool, json::error_code&) { return scalar(); }
  bool on_null(json::error_code&) {
    member(ValueKind::kNull);
    return true;
  }
  bool on_comment_part(json::string_view, json::error_code&) { return true; }
  bool on_comment(json::string_view, json::error_code&) { return true; }

  // The payload, decoded where it lies in `frame` (the frame parsed), or
  // nothing when the object is not a readable received message.
  std::optional<EnvelopeAt> payload(std::string& frame) {
    if (wrongKind_ || type_ != "received") return std::nullopt;
    switch (messageKind_) {
      case ValueKind::kNull:
        return EnvelopeAt{};
      case ValueKind::kString:
        break;
      default:
        return std::nullopt;
    }
    if (inFrame_) {
      const std::size_t offset = run_.empty() ? 0 : run_.data() - frame.data();
      auto decoded = base64::DecodeInPlace({frame.data() + offset, run_.size()});
      if (!decoded) return std::nullopt;
      return EnvelopeAt{offset, *decoded};
    }
    auto decoded = base64::Decode(message_);
    if (!decoded) return std::nullopt;
    std::string().swap(message_);
    frame = std::move(*decoded);
    return EnvelopeAt{0, frame.size()};
  }

 private:
  bool beginCompound() {
    if (depth_ == 1) member(ValueKind::kOther);
    ++depth_;
    return true;
  }
  bool endCompound() {
    --depth_;
    return true;
  }
  bool scalar() {
    member(ValueKind::kOther);
    return true;
  }
  void appendString(json::string_view s) {
    if (depth_ != 1) return;
    if (field_ == Field::kMessage) {
      appendMessage(std::string_view(s.data(), s.size()));
    } else if (field_ == Field::kType) {
      text_.append(s.data(), s.size());
    }
  }
  // Unescaped text comes as views into the frame; escaped text from the
  // parser's own buffer.
  void appendMessage(std::string_view s) {
    const auto at = reinterpret_cast<std::uintptr_t>(s.data());
    const auto begin = reinterpret_cast<std::uintptr_t>(frame_.data());
    const bool inside = at >= begin && at + s.size() <= begin + frame_.size();
    if (inFrame_ && inside && (run_.empty() || s.data() == run_.data() + run_.size())) {
      run_ = run_.empty() ? s : std::string_view(run_.data(), run_.size() + s.size());
      return;
    }
    if (inFrame_) {
      message_.assign(run_);
      inFrame_ = false;
    }
    message_.append(s);
  }
  // Takes the value of the current top-level member.
  void member(ValueKind kind) {
    if (depth_ != 1) return;
    switch (field_) {
      case Field::kNone:
        break;
      case Field::kMessage:
        messageKind_ = kind;
        break;
      case Field::kType:
      case Field::kSenderTag:
        if (kind == ValueKind::kOther) wrongKind_ = true;
        if (kind == ValueKind::kString && field_ == Field::kType) type_ = std::move(text_);
        break;
    }
    field_ = Field::kNone;
  }

  int depth_ = 0;
  std::string key_;
  Field field_ = Field::kNone;
  std::string text_;  // the "type" string being read
  std::string type_;
  std::string_view frame_;
  bool inFrame_ = true;   // the message text is run_, in the frame
  std::string_view run_;  // while inFrame_
  std::string message_;   // otherwise
  ValueKind messageKind_ = ValueKind::kMissing;
  bool wrongKind_ = false;
};

std::optional<EnvelopeAt> extractJSON(std::string& frame) {
  json::parse_options opt;
  opt.max_depth = 10000;
  opt.allow_invalid_utf8 = true;
  json::basic_parser<ReceivedHandler> parser(opt);
  parser.handler().setFrame(frame);
  json::error_code ec;
  std::size_t used = parser.write_some(false, frame.data(), frame.size(), ec);
  if (ec || used != frame.size()) return std::nullopt;
  return parser.handler().payload(frame);
}

}  // namespace

std::optional<EnvelopeAt> extractEnvelope(std::string& frame) {
  if (frame.empty()) return std::nullopt;
  switch (static_cast<std::uint8_t>(frame[0])) {
    case nym::RespReceived: {
      auto payload = nym::DecodeReceived(frame);
      if (!payload) return std::nullopt;
      return EnvelopeAt{static_cast<std::size_t>(payload->data() - frame.data()), payload->size()};
    }
    case '{':
      return extractJSON(frame);
    default:
      return std::nullopt;
  }
}

std::optional<std::string> extractMessage(std::string_view frame) {
  std::string copy(frame);
  auto at = extractEnvelope(copy);
  if (!at) return std::nullopt;
  copy.resize(at->offset + at->size);
  copy.erase(0, at->offset);
  return copy;
}

}  // namespace quorvel::reader
