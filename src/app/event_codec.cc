// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/event_codec.h"

#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "common/path.h"
#include "common/quote.h"
#include "nym/address.h"

namespace quorvel::app::wire {
namespace {

namespace event = reader::event;
using Fields = std::vector<std::string>;

// The longest inbox address: three parts of at most 44 digits and the two
// marks between them.
constexpr std::size_t kMaxAddress = 3 * 44 + 2;
// A public key travels as exactly this many lower-case hex digits.
constexpr std::size_t kKeyHexDigits = 64;
// Each link of an error chain travels as four fields: message, quiet message, code category and
// code value.
constexpr std::size_t kFieldsPerError = 4;

// Reads the fields of one message in order; each read names what it wanted
// when it fails.
class Take {
 public:
  // Holds a reference: the fields must outlive the Take. The position only moves forward.
  explicit Take(const Fields& fields) : fields_(fields) {}

  std::size_t left() const { return fields_.size() - at_; }

  // Consumes one field per call, even one refused as too long. Once the fields run out, it fails
  // naming what was wanted.
  Result<std::string> text(std::size_t max, std::string_view what) {
    if (at_ == fields_.size()) return Fail(fmt::format("no {}", what));
    const std::string& f = fields_[at_++];
    if (f.size() > max) return Fail(fmt::format("{} of {} bytes, over {}", what, f.size(), max));
    return f;
  }
  // 20 bytes fit the longest int64, "-9223372036854775808". from_chars must consume the whole
  // field, so "12x", " 12" and "+12" are refused, and so is a value that overflows.
  Result<std::int64_t> number(std::int64_t min, std::int64_t max, std::string_view what) {
    QV_ASSIGN_OR_RETURN(std::string f, text(20, what));
    std::int64_t v = 0;
    auto [end, ec] = std::from_chars(f.data(), f.data() + f.size(), v);
    if (ec != std::errc() || end != f.data() + f.size() || v < min || v > max)
      return Fail(fmt::format("{} out of range: {}", what, Quote(f)));
    return v;
  }
  // Only "0" and "1" are accepted.
  Result<bool> flag(std::string_view what) {
    QV_ASSIGN_OR_RETURN(std::int64_t v, number(0, 1, what));
    return v == 1;
  }
  // Called last by decoders with a fixed field count; two fields left over fail with "2 fields too
  // many".
  Status end() const {
    if (at_ != fields_.size()) return Fail(fmt::format("{} fields too many", fields_.size() - at_));
    return {};
  }

 private:
  const Fields& fields_;
  std::size_t at_ = 0;
};

// A regular file directly in the inbox, named by its cleaned path: nothing
// the receive side names elsewhere is shown or opened, also not through a
// symbolic link it put in the inbox.
Result<std::string> takePath(Take& in, const Expect& expect, std::string_view what) {
  QV_ASSIGN_OR_RETURN(std::string p, in.text(kMaxPath, what));
  // The path must already be clean, so "inbox//x" and "inbox/./x" are refused. It must lie
  // directly in the inbox, not in a directory below it, and must not be the inbox itself.
  if (p.find('\0') != std::string::npos || path::Clean(p) != p || path::Dir(p) != expect.inbox ||
      p == expect.inbox) {
    return Fail(fmt::format("{} {} is not a file name in the inbox", what, Quote(p)));
  }
  struct stat st {};
  // lstat does not follow links, so a symbolic link in the inbox fails the regular-file check
  // below.
  if (::lstat(p.c_str(), &st) != 0) {
    return Fail(Error::Wrap(fmt::format("{} {}", what, Quote(p)), Error::FromErrno(errno)));
  }
  if (!S_ISREG(st.st_mode)) return Fail(fmt::format("{} {} is not a regular file", what, Quote(p)));
  return p;
}

// Only generic and system codes travel. A code of any other category goes as "" and 0 and arrives
// with no code.
std::pair<std::string, int> codeFields(std::error_code code) {
  if (!code) return {"", 0};
  if (code.category() == std::generic_category()) return {"generic", code.value()};
  if (code.category() == std::system_category()) return {"system", code.value()};
  return {"", 0};
}

void putError(Fields& out, const Error& err) {
  // Writes the outermost error first, then each cause in turn, four fields per link.
  for (const Error* e = &err; e != nullptr; e = e->cause()) {
    const auto [category, value] = codeFields(e->code());
    out.push_back(e->message());
    out.push_back(e->quietMessage());
    out.push_back(category);
    out.push_back(std::to_string(value));
  }
}

// The error in the rest of the fields, rebuilt from its innermost cause out,
// so that Is() finds the codes it carried.
Result<Error> takeError(Take& in) {
  // Takes every field left. Eight fields give two links. Zero fields, or a count not divisible by
  // four, are refused before anything is read.
  const std::size_t n = in.left();
  if (n == 0 || n % kFieldsPerError != 0) return Fail("an error cut short");
  if (n / kFieldsPerError > kMaxCauses)
    return Fail(fmt::format("an error of {} causes", n / kFieldsPerError));
  struct Link {
    std::string message, quiet;
    std::error_code code;
  };
  std::vector<Link> links;
  while (in.left() > 0) {
    Link l;
    QV_ASSIGN_OR_RETURN(l.message, in.text(kMaxLine, "error message"));
    QV_ASSIGN_OR_RETURN(l.quiet, in.text(kMaxLine, "quiet error message"));
    QV_ASSIGN_OR_RETURN(std::string category, in.text(16, "error category"));
    QV_ASSIGN_OR_RETURN(std::int64_t value, in.number(INT32_MIN, INT32_MAX, "error code"));
    // Any other category, "" included, leaves the code empty whatever its value.
    if (category == "generic") {
      l.code = std::error_code(static_cast<int>(value), std::generic_category());
    } else if (category == "system") {
      l.code = std::error_code(static_cast<int>(value), std::system_category());
    }
    links.push_back(std::move(l));
  }
  // A quiet message equal to the message is rebuilt as none.
  const auto rebuilt = [](Link& l, std::optional<Error> cause) {
    std::optional<std::string> quiet;
    if (l.quiet != l.message) quiet = std::move(l.quiet);
    return Error::FromParts(std::move(l.message), std::move(quiet), l.code, std::move(cause));
  };
  // The last link read is the innermost cause. It is built first, and each earlier link wraps it.
  // `links` is never empty, because at least four fields were present.
  auto it = links.rbegin();
  Error err = rebuilt(*it, std::nullopt);
  for (++it; it != links.rend(); ++it) err = rebuilt(*it, std::move(err));
  return err;
}

// The encoders, one per event.
struct Encoder {
  // Each encoder writes its fields in the order its decoder below reads them.
  Message operator()(const event::Log& e) const { return {Kind::kLog, {e.line}}; }
  Message operator()(const event::Address& e) const { return {Kind::kAddress, {e.address}}; }
  Message operator()(const event::Text& e) const { return {Kind::kText, {e.path, e.preview}}; }
  Message operator()(const event::Attachment& e) const {
    return {Kind::kAttachment, {e.path, std::to_string(e.size)}};
  }
  Message operator()(const event::Failure& e) const {
    Message m{Kind::kFailure, {}};
    putError(m.fields, e.error);
    return m;
  }
  Message operator()(const event::Link& e) const {
    // The state travels as its integer value, which takeLink checks against the range of the enum.
    return {Kind::kLink, {std::to_string(static_cast<int>(e.state)), e.detail}};
  }
  Message operator()(const event::AddressChanged& e) const {
    return {Kind::kAddressChanged, {e.previous, e.current, e.withinRun ? "1" : "0"}};
  }
  Message operator()(const event::Stored& e) const {
    Message m{Kind::kStored, {e.text}};
    // The text file comes first, then one field per attachment, which is how takeStored tells them
    // apart.
    m.fields.insert(m.fields.end(), e.files.begin(), e.files.end());
    return m;
  }
  Message operator()(const event::Started& e) const {
    return {Kind::kStarted, {e.publicKeyHex, e.keyGenerated ? "1" : "0"}};
  }
  Message operator()(const event::Ended& e) const {
    Message m{Kind::kEnded, {}};
    // An Ended without an error has no fields, which takeEnded reads as an end without failure.
    if (e.error) putError(m.fields, *e.error);
    return m;
  }
};

// The decoders, one per event.

Result<reader::Event> takeLog(Take& in, const Expect&) {
  QV_ASSIGN_OR_RETURN(std::string line, in.text(kMaxLine, "line"));
  QV_RETURN_IF_ERROR(in.end());
  return event::Log{std::move(line)};
}

Result<std::string> takeAddress(Take& in, std::string_view what) {
  QV_ASSIGN_OR_RETURN(std::string a, in.text(kMaxAddress, what));
  if (!nym::IsAddressShape(a)) return Fail(fmt::format("{} {} is malformed", what, Quote(a)));
  return a;
}

Result<reader::Event> takeInboxAddress(Take& in, const Expect&) {
  QV_ASSIGN_OR_RETURN(std::string a, takeAddress(in, "address"));
  QV_RETURN_IF_ERROR(in.end());
  return event::Address{std::move(a)};
}

Result<reader::Event> takeText(Take& in, const Expect& expect) {
  event::Text e;
  QV_ASSIGN_OR_RETURN(e.path, takePath(in, expect, "text file"));
  QV_ASSIGN_OR_RETURN(e.preview, in.text(kMaxPreview, "preview"));
  QV_RETURN_IF_ERROR(in.end());
  return e;
}

Result<reader::Event> takeAttachment(Take& in, const Expect& expect) {
  event::Attachment e;
  QV_ASSIGN_OR_RETURN(e.path, takePath(in, expect, "attachment"));
  // A negative size is refused.
  QV_ASSIGN_OR_RETURN(e.size, in.number(0, INT64_MAX, "size"));
  QV_RETURN_IF_ERROR(in.end());
  return e;
}

Result<reader::Event> takeFailure(Take& in, const Expect&) {
  QV_ASSIGN_OR_RETURN(Error err, takeError(in));
  return event::Failure{std::move(err)};
}

Result<reader::Event> takeLink(Take& in, const Expect&) {
  event::Link e;
  // Only values from kConnected's to kStopped's number, inclusive, are accepted before the cast.
  QV_ASSIGN_OR_RETURN(std::int64_t state,
                      in.number(static_cast<int>(reader::LinkState::kConnected),
                                static_cast<int>(reader::LinkState::kStopped), "state"));
  e.state = static_cast<reader::LinkState>(state);
  QV_ASSIGN_OR_RETURN(e.detail, in.text(kMaxLine, "detail"));
  QV_RETURN_IF_ERROR(in.end());
  return e;
}

Result<reader::Event> takeAddressChanged(Take& in, const Expect&) {
  event::AddressChanged e;
  QV_ASSIGN_OR_RETURN(e.previous, takeAddress(in, "previous address"));
  QV_ASSIGN_OR_RETURN(e.current, takeAddress(in, "address"));
  QV_ASSIGN_OR_RETURN(e.withinRun, in.flag("within the run"));
  QV_RETURN_IF_ERROR(in.end());
  return e;
}

// Every field after the text must name an attachment in the inbox. Zero attachments are accepted,
// and no end() check is needed because the loop consumes every field.
Result<reader::Event> takeStored(Take& in, const Expect& expect) {
  event::Stored e;
  QV_ASSIGN_OR_RETURN(e.text, takePath(in, expect, "text file"));
  while (in.left() > 0) {
    QV_ASSIGN_OR_RETURN(std::string file, takePath(in, expect, "attachment"));
    e.files.push_back(std::move(file));
  }
  return e;
}

Result<reader::Event> takeStarted(Take& in, const Expect&) {
  event::Started e;
  // Taking at most 64 bytes refuses longer keys; the check below refuses shorter ones and
  // upper-case digits.
  QV_ASSIGN_OR_RETURN(e.publicKeyHex, in.text(kKeyHexDigits, "public key"));
  if (e.publicKeyHex.size() != kKeyHexDigits ||
      e.publicKeyHex.find_first_not_of("0123456789abcdef") != std::string::npos) {
    return Fail(
        fmt::format("public key {} is not 64 lower-case hex digits", Quote(e.publicKeyHex)));
  }
  QV_ASSIGN_OR_RETURN(e.keyGenerated, in.flag("key generated"));
  QV_RETURN_IF_ERROR(in.end());
  return e;
}

Result<reader::Event> takeEnded(Take& in, const Expect&) {
  // No fields means the receive side ended without an error.
  if (in.left() == 0) return event::Ended{};
  QV_ASSIGN_OR_RETURN(Error err, takeError(in));
  return event::Ended{std::move(err)};
}

struct Decoder {
  const char* name;
  Result<reader::Event> (*take)(Take&, const Expect&);
};

// Kind::kSettings, and any value outside the switch, get no decoder, so Decode refuses them.
const Decoder* decoderOf(Kind kind) {
  static const Decoder kLogs{"log line", takeLog}, kAddresses{"inbox address", takeInboxAddress},
      kTexts{"text", takeText}, kAttachments{"attachment", takeAttachment},
      kFailures{"failure", takeFailure}, kLinks{"link state", takeLink},
      kChanges{"address change", takeAddressChanged}, kStoreds{"submission", takeStored},
      kStarts{"start", takeStarted}, kEnds{"end", takeEnded};
  switch (kind) {
    case Kind::kLog:
      return &kLogs;
    case Kind::kAddress:
      return &kAddresses;
    case Kind::kText:
      return &kTexts;
    case Kind::kAttachment:
      return &kAttachments;
    case Kind::kFailure:
      return &kFailures;
    case Kind::kLink:
      return &kLinks;
    case Kind::kAddressChanged:
      return &kChanges;
    case Kind::kStored:
      return &kStoreds;
    case Kind::kStarted:
      return &kStarts;
    case Kind::kEnded:
      return &kEnds;
    case Kind::kSettings:
      break;
  }
  return nullptr;
}

}  // namespace

Message Encode(const reader::Event& e) { return std::visit(Encoder{}, e); }

Result<reader::Event> Decode(const Message& m, const Expect& expect) {
  const Decoder* d = decoderOf(m.kind);
  if (d == nullptr) {
    return Fail(fmt::format("refused message: unknown kind {}", static_cast<int>(m.kind)));
  }
  Take in(m.fields);
  Result<reader::Event> e = d->take(in, expect);
  // The refusal names the kind, for example "refused text", around the decoder's own reason.
  if (!e) return FailWrap(fmt::format("refused {}", d->name), std::move(e).error());
  return e;
}

Result<std::optional<reader::Event>> Deliver(const Message& m, const Expect& expect,
                                             const reader::Hooks& hooks) {
  Result<reader::Event> e = Decode(m, expect);
  // Only start and end messages are handed back to the caller. A refused one of those fails the
  // call, while any other refused message is only reported.
  const bool step = m.kind == Kind::kStarted || m.kind == Kind::kEnded;
  if (!e) {
    Error refused = Error::Wrap("receive side", std::move(e).error());
    if (step) return Fail(std::move(refused));
    hooks.errorf(refused);
    return std::optional<reader::Event>();
  }
  // Every decoded event except Ended reaches the hooks, Started included.
  if (!std::holds_alternative<event::Ended>(*e)) hooks.Emit(*e);
  if (!step) return std::optional<reader::Event>();
  return std::optional<reader::Event>(std::move(*e));
}

}  // namespace quorvel::app::wire
