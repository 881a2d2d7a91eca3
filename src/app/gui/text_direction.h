// SPDX-License-Identifier: GPL-3.0-or-later
// The direction of a sender's paragraphs: each its own, whatever the
// direction of the window around them, so that a Persian paragraph reads
// from the right and an English one from the left in either interface.
//
// Thread safety: ParagraphDirection is a pure function; the rest, event
// thread only.
#pragma once

#include <span>

#include <QStringView>
#include <QStyledItemDelegate>
#include <Qt>

class QTextDocument;

namespace quorvel::app {

// The direction `paragraph` is written in: that of its first strong
// character, the marks U+200E, U+200F and U+061C among them; an embedding or
// override (U+202A, U+202B, U+202D, U+202E) met before any decides as well,
// as its writer meant it to. What an isolate holds (from U+2066, U+2067 or
// U+2068 to its U+2069) is passed over, as Unicode's rule P2 says.
// Qt::LayoutDirectionAuto when there is no strong character.
Qt::LayoutDirection ParagraphDirection(QStringView paragraph);

// Lays out paragraph i of `doc` in directions[i], the ones that have none
// (Qt::LayoutDirectionAuto) in `fallback`, the interface's. The text is left
// as it is; a paragraph whose own characters already give its direction
// keeps the document's default format, so that a long plain text costs
// nothing more.
void SetParagraphDirections(QTextDocument& doc, std::span<const Qt::LayoutDirection> directions,
                            Qt::LayoutDirection fallback);

// Draws each item of a view in the direction of the text that its
// `textRole` holds (a sender's, without the window's own words around it),
// whatever the view's direction; an item without strong characters keeps
// the view's.
class OwnDirectionDelegate : public QStyledItemDelegate {
 public:
  OwnDirectionDelegate(int textRole, QObject* parent)
      : QStyledItemDelegate(parent), textRole_(textRole) {}

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

 private:
  int textRole_;
};

}  // namespace quorvel::app
