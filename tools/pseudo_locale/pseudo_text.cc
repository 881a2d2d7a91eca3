// SPDX-License-Identifier: GPL-3.0-or-later
#include "pseudo_text.h"

#include <QStringList>

namespace quorvel::pseudo {
namespace {

// One accented form per ASCII letter, each a single UTF-16 unit, so that
// the text keeps its shape letter for letter.
constexpr char16_t kLower[] = u"áƀçďëƒĝĥîĵķľɱñøþǫŕšŧüṽŵẋýž";
constexpr char16_t kUpper[] = u"ÅƁÇĎÉƑĜĤÎĴĶĻṀÑØÞǪŔŠŦÛṼŴẊÝŽ";
static_assert(std::size(kLower) == 27 && std::size(kUpper) == 27);

// Words that make a line longer, accented like the rest.
constexpr char16_t kPadding[] = u"ľøŕëɱ îþšüɱ ďøľøŕ šîŧ áɱëŧ çøñšëçŧëŧüŕ áďîþîšçîñĝ ëľîŧ ";

bool asciiLetter(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

bool asciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// The length of a placeable at `i` that must reach the translation as it
// is, or 0.
qsizetype placeable(const QString& s, qsizetype i) {
  const qsizetype n = s.size();
  const auto at = [&](qsizetype k) { return k < n ? s[k] : QChar(); };
  if (s[i] == u'%') {
    qsizetype k = i + 1;
    if (at(k) == u'L') ++k;
    if (at(k) == u'n') return k + 1 - i;
    const qsizetype digits = k;
    while (asciiDigit(at(k))) ++k;
    return k > digits ? k - i : 0;
  }
  if (s[i] == u'&') {
    if (at(i + 1) == u'&') return 2;
    // An entity: &amp; &#38; &#x26;
    qsizetype k = i + 1;
    if (at(k) == u'#') {
      ++k;
      const bool hex = at(k) == u'x' || at(k) == u'X';
      if (hex) ++k;
      const qsizetype start = k;
      while (asciiDigit(at(k)) || (hex && QStringLiteral("abcdefABCDEF").contains(at(k)))) ++k;
      if (k > start && at(k) == u';') return k + 1 - i;
    } else if (asciiLetter(at(k))) {
      while (asciiLetter(at(k)) || asciiDigit(at(k))) ++k;
      if (at(k) == u';') return k + 1 - i;
    }
    // A mnemonic keeps its letter, so that its key stays what it was.
    if (at(i + 1).isLetterOrNumber()) return 2;
    return 0;
  }
  if (s[i] == u'<' && (asciiLetter(at(i + 1)) || at(i + 1) == u'/' || at(i + 1) == u'!')) {
    const qsizetype end = s.indexOf(u'>', i);
    if (end > i) return end + 1 - i;
  }
  return 0;
}

QString padding(qsizetype length) {
  const QString words = QString::fromUtf16(kPadding);
  QString out;
  while (out.size() < length) out += words;
  out.truncate(length);
  while (out.endsWith(u' ')) out.chop(1);
  return out;
}

QString line(const QString& s) {
  QString out;
  qsizetype shown = 0;  // what the line shows, placeables counted once
  for (qsizetype i = 0; i < s.size();) {
    if (const qsizetype n = placeable(s, i); n > 0) {
      out += s.mid(i, n);
      i += n;
      ++shown;
      continue;
    }
    const QChar c = s[i++];
    ++shown;
    if (c >= u'a' && c <= u'z') {
      out += QChar(kLower[c.unicode() - u'a']);
    } else if (c >= u'A' && c <= u'Z') {
      out += QChar(kUpper[c.unicode() - u'A']);
    } else {
      out += c;
    }
  }
  if (shown > 0) out += u' ' + padding((shown * 2 + 4) / 5);
  return out;
}

}  // namespace

QString Text(const QString& source) {
  if (source.isEmpty()) return source;
  QStringList lines = source.split(u'\n');
  for (QString& l : lines) l = line(l);
  return QChar(kOpen) + lines.join(u'\n') + QChar(kClose);
}

}  // namespace quorvel::pseudo
