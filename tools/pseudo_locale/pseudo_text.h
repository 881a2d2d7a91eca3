// SPDX-License-Identifier: GPL-3.0-or-later
// The pseudo-locale's text: what a translation into a long, accented
// language would make of an English text, so that a test of the window sees
// at once which texts escaped translation and which layouts do not grow.
#pragma once

#include <QString>

namespace quorvel::pseudo {

// The opening and closing marks around every pseudo-translated text.
inline constexpr char16_t kOpen = u'\u27e6';   // ⟦
inline constexpr char16_t kClose = u'\u27e7';  // ⟧

// `source` with each ASCII letter accented (a -> á, e -> ë, o -> ø, ...),
// each line about 40 % longer by padding words, the whole between kOpen and
// kClose. What the program or Qt reads in a text stays as it is: the
// placeholders %1..%99, %L1, %n and %Ln, a mnemonic's "&" with its letter,
// "&&", HTML tags and entities, and line breaks.
QString Text(const QString& source);

}  // namespace quorvel::pseudo
