// SPDX-License-Identifier: GPL-3.0-or-later
// Times in the locale's own formats and digits, with the seconds the list
// needs; the fixed forms under the C locale.
#include "app/gui/shown_time.h"

#include <stdlib.h>
#include <time.h>

#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <QTimeZone>

namespace quorvel::app {
namespace {

// The machine's local time three and a half hours from UTC until the end of
// the scope, so that a time turned local shows.
class TehranTime {
 public:
  TehranTime() {
    // NOLINTBEGIN(concurrency-mt-unsafe): the test's own thread sets and reads it
    if (const char* tz = ::getenv("TZ")) before_ = tz;
    ::setenv("TZ", "Asia/Tehran", 1);
    ::tzset();
  }
  ~TehranTime() {
    if (before_) {
      ::setenv("TZ", before_->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
    // NOLINTEND(concurrency-mt-unsafe)
  }
  TehranTime(const TehranTime&) = delete;
  TehranTime& operator=(const TehranTime&) = delete;

 private:
  std::optional<std::string> before_;
};

TEST(ShownTime, SecondsGoAfterTheMinutesAsTheLocaleSeparatesThem) {
  const struct {
    const char* locale;
    const char* want;
  } cases[] = {
      {"C", "HH:mm:ss"},         {"de_DE", "HH:mm:ss"},   {"en_US", "h:mm:ss AP"},
      {"fa_IR", "H:mm:ss"},      {"fi_FI", "H.mm.ss"},    {"ko_KR", "AP h:mm:ss"},
      {"bg_BG", "H:mm:ss 'ч'."}, {"ar_EG", "h:mm:ss AP"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TimeFormatWithSeconds(QLocale(c.locale)), c.want) << c.locale;
  }
}

TEST(ShownTime, ReceivedStampsStayUtcInTheLocalesFormat) {
  // The stamp is UTC; so is what the list shows, wherever the machine is.
  const TehranTime tehran;
  const char* stamp = "20260102-030405";
  const struct {
    QLocale locale;
    const char* want;
  } cases[] = {
      {QLocale::c(), "2026-01-02 03:04:05"},
      {QLocale("de_DE"), "02.01.26 03:04:05"},
      {QLocale("en_US"), "1/2/26 3:04:05 AM"},
      {QLocale("fa_IR"), "۲۰۲۶/۱/۲ ۳:۰۴:۰۵"},
      {QLocale("ar"), "٢\u200F/١\u200F/٢٠٢٦ ٣:٠٤:٠٥ ص"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReceivedTime(stamp, c.locale).toStdString(), c.want) << c.locale.name().toStdString();
    // Two submissions a second apart read differently.
    EXPECT_NE(ReceivedTime(stamp, c.locale), ReceivedTime("20260102-030406", c.locale));
  }
  // A stamp that is no time is shown as it is, never as another time.
  EXPECT_EQ(ReceivedTime("20261302-030405", QLocale("de_DE")), "2026-13-02 03:04:05");
  EXPECT_EQ(ReceivedTime("2026", QLocale("de_DE")), "2026");
}

TEST(ShownTime, EventsAndTheViewersTimesFollowTheLocale) {
  const QDateTime t(QDate(2026, 1, 2), QTime(15, 4, 5), QTimeZone::utc());
  EXPECT_EQ(EventTime(t, QLocale::c()), "15:04:05");
  EXPECT_EQ(EventTime(t, QLocale("de_DE")), "15:04:05");
  EXPECT_EQ(EventTime(t, QLocale("en_US")), "3:04:05 PM");
  EXPECT_EQ(EventTime(t, QLocale("fa_IR")).toStdString(), "۱۵:۰۴:۰۵");
  EXPECT_EQ(MinuteTime(t, QLocale::c()), "2026-01-02 15:04");
  EXPECT_EQ(MinuteTime(t, QLocale("de_DE")), "02.01.26 15:04");
  EXPECT_EQ(MinuteTime(t, QLocale("fa_IR")).toStdString(), "۲۰۲۶/۱/۲ ۱۵:۰۴");
}

TEST(ShownTime, TheCLocaleUntilAnotherIsChosen) {
  EXPECT_EQ(TimeLocale().language(), QLocale::C);
  EXPECT_EQ(ReceivedTime("20260102-030405"), "2026-01-02 03:04:05");
  UseTimeLocale(QLocale("de_DE"));
  EXPECT_EQ(ReceivedTime("20260102-030405"), "02.01.26 03:04:05");
  UseTimeLocale(QLocale::c());
}

}  // namespace
}  // namespace quorvel::app
