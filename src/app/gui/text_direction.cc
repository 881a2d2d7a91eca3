// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/gui/text_direction.h"

#include <cstddef>

#include <QChar>
#include <QModelIndex>
#include <QStyleOptionViewItem>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace quorvel::app {

Qt::LayoutDirection ParagraphDirection(QStringView paragraph) {
  int isolates = 0;
  for (qsizetype i = 0; i < paragraph.size(); ++i) {
    char32_t c = paragraph[i].unicode();
    // Joins a surrogate pair into one code point, so a character outside the BMP gets its own
    // direction class.
    if (QChar::isHighSurrogate(c) && i + 1 < paragraph.size() &&
        paragraph[i + 1].isLowSurrogate()) {
      c = QChar::surrogateToUcs4(paragraph[i], paragraph[i + 1]);
      ++i;
    }
    // `isolates` counts the isolates still open. A strong character or an embedding or override
    // decides only at depth zero: LRI, "abc", PDI, then a Hebrew letter gives RightToLeft.
    switch (QChar::direction(c)) {
      case QChar::DirLRI:
      case QChar::DirRLI:
      case QChar::DirFSI:
        ++isolates;
        break;
      case QChar::DirPDI:
        // A PDI with no open isolate is ignored, so the count never goes negative.
        if (isolates > 0) --isolates;
        break;
      case QChar::DirL:
      case QChar::DirLRE:
      case QChar::DirLRO:
        if (isolates == 0) return Qt::LeftToRight;
        break;
      case QChar::DirR:
      case QChar::DirAL:
      case QChar::DirRLE:
      case QChar::DirRLO:
        if (isolates == 0) return Qt::RightToLeft;
        break;
      default:
        break;
    }
  }
  return Qt::LayoutDirectionAuto;
}

void SetParagraphDirections(QTextDocument& doc, std::span<const Qt::LayoutDirection> directions,
                            Qt::LayoutDirection fallback) {
  QTextCursor edit(&doc);
  // One edit block, so all the format changes form a single undo step.
  edit.beginEditBlock();
  std::size_t i = 0;
  // Stops at whichever runs out first, blocks or directions; blocks beyond `directions` keep their
  // formats.
  for (QTextBlock block = doc.begin(); block.isValid() && i < directions.size();
       block = block.next(), ++i) {
    const Qt::LayoutDirection want =
        directions[i] == Qt::LayoutDirectionAuto ? fallback : directions[i];
    // What the block resolves to by itself: its format's direction, else
    // its first strong character as shown.
    if (block.textDirection() == want) continue;
    QTextBlockFormat format = block.blockFormat();
    format.setLayoutDirection(want);
    QTextCursor(block).setBlockFormat(format);
  }
  edit.endEditBlock();
}

void OwnDirectionDelegate::initStyleOption(QStyleOptionViewItem* option,
                                           const QModelIndex& index) const {
  QStyledItemDelegate::initStyleOption(option, index);
  const Qt::LayoutDirection own = ParagraphDirection(index.data(textRole_).toString());
  // Only a strong direction replaces the one the view set; Auto leaves it as it is.
  if (own != Qt::LayoutDirectionAuto) option->direction = own;
}

}  // namespace quorvel::app
