// SPDX-License-Identifier: GPL-3.0-or-later
// How the window writes times: in the formats and digits of the locale that
// governs times (LC_TIME, see TimeLocaleOf), with seconds wherever two times
// may lie a few seconds apart. Under the C locale, the fixed forms the
// window has always shown, byte for byte.
//
// Thread safety: any thread; UseTimeLocale is meant for the start, before
// the window shows a time.
#pragma once

#include <string_view>

#include <QDateTime>
#include <QLocale>
#include <QString>

namespace quorvel::app {

// The locale the window's times follow from now on; the C locale until set.
void UseTimeLocale(const QLocale& locale);
QLocale TimeLocale();

// A stored time stamp ("20260102-030405", UTC) as the list shows it: still
// in UTC, as the stored file names are, never turned into local time.
// "2026-01-02 03:04:05" under the C locale.
QString ReceivedTime(std::string_view stamp, const QLocale& locale = TimeLocale());

// The time of day of `time` to the second, as its own time zone has it:
// "03:04:05" under the C locale.
QString EventTime(const QDateTime& time, const QLocale& locale = TimeLocale());

// The date and time of `time` to the minute, as its own time zone has it:
// "2026-01-02 03:04" under the C locale.
QString MinuteTime(const QDateTime& time, const QLocale& locale = TimeLocale());

// The locale's short time format with the seconds put in after the minutes,
// as the locale separates hours and minutes: "HH:mm" gives "HH:mm:ss",
// "h:mm AP" gives "h:mm:ss AP". A format that shows seconds already stays.
QString TimeFormatWithSeconds(const QLocale& locale);

}  // namespace quorvel::app
