// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/gui/shown_time.h"

#include <charconv>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include <QTimeZone>

namespace quorvel::app {
namespace {

// A function-local static exists from its first use whatever the order of static initialization;
// it guards chosenLocale.
std::mutex& localeMutex() {
  static std::mutex mu;
  return mu;
}

QLocale& chosenLocale() {
  // The C locale until UseTimeLocale is called, so the fixed forms show by default.
  static QLocale locale = QLocale::c();
  return locale;
}

bool isC(const QLocale& locale) { return locale.language() == QLocale::C; }

// The number of `digits` decimal digits at `at` of `s`; -1 when they are
// not all digits.
int number(std::string_view s, std::size_t at, std::size_t digits) {
  // The length is checked first, so a short stamp gives -1 instead of reading past its end. All
  // the digits must be used: "0a" stops at 'a', so `end` falls short and -1 is returned.
  if (s.size() < at + digits) return -1;
  unsigned value = 0;
  const char* first = s.data() + at;
  const auto [end, err] = std::from_chars(first, first + digits, value);
  return err == std::errc() && end == first + digits ? static_cast<int>(value) : -1;
}

// "2026-01-02 03:04:05" from "20260102-030405", as the list has always
// shown a stamp.
QString isoStamp(std::string_view ts) {
  // A stamp shorter than 15 bytes shows as it is. Byte 8, the '-', is skipped, and anything after
  // byte 15 is dropped: "20260102-030405-1" shows as "2026-01-02 03:04:05".
  if (ts.size() < 15) return QString::fromUtf8(ts.data(), static_cast<qsizetype>(ts.size()));
  std::string out;
  out += ts.substr(0, 4);
  out += '-';
  out += ts.substr(4, 2);
  out += '-';
  out += ts.substr(6, 2);
  out += ' ';
  out += ts.substr(9, 2);
  out += ':';
  out += ts.substr(11, 2);
  out += ':';
  out += ts.substr(13, 2);
  return QString::fromStdString(out);
}

// Where each run of one pattern letter starts and ends in a date-time
// format, quoted literals left out.
struct Run {
  QChar letter;
  qsizetype start;
  qsizetype end;
};

// A quote toggles quoting and is never part of a run. A letter extends the last run only when it
// follows directly: "h:mm AP" gives h [0,1), m [2,4), A [5,6) and P [6,7).
std::vector<Run> patternRuns(const QString& format) {
  std::vector<Run> runs;
  bool quoted = false;
  for (qsizetype i = 0; i < format.size(); ++i) {
    const QChar c = format[i];
    if (c == QLatin1Char('\'')) {
      quoted = !quoted;
      continue;
    }
    if (quoted || !c.isLetter()) continue;
    if (!runs.empty() && runs.back().letter == c && runs.back().end == i) {
      runs.back().end = i + 1;
    } else {
      runs.push_back({c, i, i + 1});
    }
  }
  return runs;
}

}  // namespace

void UseTimeLocale(const QLocale& locale) {
  // The setter and the getter both take the lock, so a reader on another thread gets either the
  // old locale or the new one, never a torn copy.
  const std::lock_guard lock(localeMutex());
  chosenLocale() = locale;
}

QLocale TimeLocale() {
  const std::lock_guard lock(localeMutex());
  return chosenLocale();
}

QString TimeFormatWithSeconds(const QLocale& locale) {
  QString format = locale.timeFormat(QLocale::ShortFormat);
  const std::vector<Run> runs = patternRuns(format);
  const auto is = [](QChar letter, const char* letters) {
    return QLatin1String(letters).contains(letter);
  };
  // A run of 's' anywhere means the format already shows seconds, and it stays unchanged.
  for (const Run& run : runs) {
    if (is(run.letter, "s")) return format;
  }
  for (std::size_t i = 1; i < runs.size(); ++i) {
    // Looks for the first minutes run that directly follows an hours run. In "h:mm AP" the
    // separator is mid(1, 1), ":", and inserting ":ss" at 4 gives "h:mm:ss AP".
    if (!is(runs[i].letter, "m") || !is(runs[i - 1].letter, "hH")) continue;
    // The locale's own separator of hours and minutes, when it is one.
    QString separator = format.mid(runs[i - 1].end, runs[i].start - runs[i - 1].end);
    // An empty separator, as in "HHmm", or one holding quoted text falls back to ":".
    if (separator.isEmpty() || separator.contains(QLatin1Char('\''))) {
      separator = QStringLiteral(":");
    }
    format.insert(runs[i].end, separator + QStringLiteral("ss"));
    return format;
  }
  // No minutes after hours: the seconds go at the end.
  return format + QStringLiteral(":ss");
}

QString ReceivedTime(std::string_view stamp, const QLocale& locale) {
  if (isC(locale)) return isoStamp(stamp);
  // A field that is not all digits is -1, which makes the date or the time invalid, and the stamp
  // falls back to the ISO form.
  const QDate date(number(stamp, 0, 4), number(stamp, 4, 2), number(stamp, 6, 2));
  const QTime time(number(stamp, 9, 2), number(stamp, 11, 2), number(stamp, 13, 2));
  if (!date.isValid() || !time.isValid()) return isoStamp(stamp);
  // Built as UTC so that the stamp's clock time is shown as stored and is not shifted into local
  // time.
  return locale.toString(
      QDateTime(date, time, QTimeZone::utc()),
      locale.dateFormat(QLocale::ShortFormat) + QLatin1Char(' ') + TimeFormatWithSeconds(locale));
}

QString EventTime(const QDateTime& time, const QLocale& locale) {
  if (isC(locale)) return time.toString(QStringLiteral("HH:mm:ss"));
  return locale.toString(time, TimeFormatWithSeconds(locale));
}

QString MinuteTime(const QDateTime& time, const QLocale& locale) {
  if (isC(locale)) return time.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
  // Other locales use their own short date-and-time format.
  return locale.toString(time, QLocale::ShortFormat);
}

}  // namespace quorvel::app
