// SPDX-License-Identifier: GPL-3.0-or-later
// Which language the window speaks and which locale writes its times, read
// from the environment the way gettext and the C library read it, so that
// the window follows the rest of the desktop.
//
// Thread safety: pure functions of the environment they are handed, but
// for UseInterfaceLanguage: main thread only.
#pragma once

#include <functional>
#include <string>

#include <QLocale>
#include <QString>
#include <QStringList>

namespace quorvel::app {

// The value of an environment variable; empty when it is unset.
using EnvLookup = std::function<std::string(const char* name)>;

// The process's own environment.
EnvLookup ProcessEnvironment();

// The languages the user asks for, most wanted first, as gettext reads them.
// The locale for messages is the first non-empty of LC_ALL, LC_MESSAGES and
// LANG; under "C" or "POSIX" (or none) the answer is English and LANGUAGE is
// ignored. Otherwise a non-empty LANGUAGE (a colon-separated list) is the
// list, else that locale alone. Each entry gives itself without its codeset
// and modifier, then its bare language: "fa_IR.UTF-8@euro" gives "fa_IR",
// "fa". English ends the list, so that a user who put it before another
// language gets it; and the list always ends in "en", the language of the
// texts as written, for when nothing before it is shipped.
QStringList RequestedLanguages(const EnvLookup& env);

// The locale the interface speaks once `language` (a bare language such as
// "fa") is chosen from `requested`: the first requested entry of that
// language, so that "fa_AF" keeps its country.
QLocale InterfaceLocale(const QStringList& requested, const QString& language);

// Makes `language` (what installTranslators installed; empty: English) the
// interface's: the default locale, for texts only (times and numbers name
// the locale they are written in), and the layout direction of every
// window: right to left for a language written so (Persian, Arabic), which
// mirrors lists, splitters, banners and dialogs. Returns that direction.
// Call it before the first window is built.
Qt::LayoutDirection UseInterfaceLanguage(const QStringList& requested, const QString& language);

// The locale whose formats times are written in: the first non-empty of
// LC_ALL, LC_TIME and LANG, as the C library reads them; the C locale under
// "C", "POSIX" or none.
QLocale TimeLocaleOf(const EnvLookup& env);

}  // namespace quorvel::app
