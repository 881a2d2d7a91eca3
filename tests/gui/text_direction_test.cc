// SPDX-License-Identifier: GPL-3.0-or-later
// A sender's paragraphs each read in their own direction, in a window laid
// out left to right or right to left.
#include "app/gui/text_direction.h"

#include <string>

#include <gtest/gtest.h>
#include <QAbstractTextDocumentLayout>
#include <QGuiApplication>
#include <QTextBlock>
#include <QTextLayout>

#include "reader/store/inbox_index.h"
#include "reader/store/storage_names.h"
#include "window_fixture.h"

namespace quorvel::app {
namespace {

constexpr auto kLtr = Qt::LeftToRight;
constexpr auto kRtl = Qt::RightToLeft;
constexpr auto kNone = Qt::LayoutDirectionAuto;

TEST(ParagraphDirection, FirstStrongCharacterOrLeadingMark) {
  const struct {
    const char* text;
    Qt::LayoutDirection want;
  } cases[] = {
      {"Hello", kLtr},
      {"سلام", kRtl},
      {"שלום", kRtl},
      {"«12» سلام and more", kRtl},
      {"12: Hello سلام", kLtr},
      {"\u200FLatin after a right-to-left mark", kRtl},
      {"\u200Eسلام after a left-to-right mark", kLtr},
      {"\u061CLatin after an Arabic letter mark", kRtl},
      {"\u202BLatin in a right-to-left embedding\u202C", kRtl},
      {"\u202ELatin in a right-to-left override\u202C", kRtl},
      {"\u202Aسلام in a left-to-right embedding\u202C", kLtr},
      {"\u202Dسلام in a left-to-right override\u202C", kLtr},
      // An isolate's contents count for nothing outside it.
      {"\u2067Latin\u2069 سلام", kRtl},
      {"\u2066سلام\u2069 Latin", kLtr},
      {"\u2068\u2067سلام\u2069 Latin\u2069 سلام", kRtl},
      {"\u2067unclosed Latin", kNone},
      {"", kNone},
      {"1234 -- !?", kNone},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParagraphDirection(QString::fromUtf8(c.text)), c.want) << c.text;
  }
}

// The application laid out in `direction` until the end of the scope.
class AppDirection {
 public:
  explicit AppDirection(Qt::LayoutDirection direction) {
    QGuiApplication::setLayoutDirection(direction);
  }
  ~AppDirection() { QGuiApplication::setLayoutDirection(Qt::LeftToRight); }
  AppDirection(const AppDirection&) = delete;
  AppDirection& operator=(const AppDirection&) = delete;
};

// The direction each paragraph of the content pane is laid out in.
std::vector<Qt::LayoutDirection> laidOut(QTextEdit* pane) {
  std::vector<Qt::LayoutDirection> out;
  QTextDocument* doc = pane->document();
  for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
    (void)doc->documentLayout()->blockBoundingRect(b);  // lays it out
    out.push_back(b.layout()->textOption().textDirection());
  }
  return out;
}

TEST_F(ReaderWindowTest, EachParagraphOfAMessageKeepsItsOwnDirection) {
  const std::string message =
      "سلام، این پیام از تهران است.\n"
      "An English paragraph, with a Persian word: سلام.\n"
      "\u200FLatin text after a right-to-left mark.\n"
      "\u202BLatin text in a right-to-left embedding.\u202C\n"
      "2026-01-02";
  put("20250101-090001.txt", message);
  put("20250101-090000.txt", "another message");
  startOK();
  showAndWait();
  ASSERT_TRUE(listed());
  for (const Qt::LayoutDirection ui : {kLtr, kRtl}) {
    const AppDirection app(ui);
    EXPECT_EQ(window_.layoutDirection(), ui);
    clickRow(1);
    clickRow(0);
    // Marks show as they always have; nothing is added to the text.
    EXPECT_EQ(content()->toPlainText().toStdString(),
              "سلام، این پیام از تهران است.\n"
              "An English paragraph, with a Persian word: سلام.\n"
              "<U+200F>Latin text after a right-to-left mark.\n"
              "<U+202B>Latin text in a right-to-left embedding.<U+202C>\n"
              "2026-01-02");
    // A paragraph with no letters follows the interface.
    EXPECT_EQ(laidOut(content()), (std::vector{kRtl, kLtr, kRtl, kRtl, ui}))
        << (ui == kRtl ? "right to left" : "left to right");
  }
}

// The list's own delegate, with the option it draws an item with in reach.
class DelegateProbe : public OwnDirectionDelegate {
 public:
  DelegateProbe() : OwnDirectionDelegate(InboxModel::kSenderTextRole, nullptr) {}
  Qt::LayoutDirection drawnIn(const QTreeView* view, const QModelIndex& index) const {
    QStyleOptionViewItem option;
    option.initFrom(view);
    initStyleOption(&option, index);
    return option.direction;
  }
};

TEST_F(ReaderWindowTest, EachTextStartInTheListKeepsItsOwnDirection) {
  // Newest first: Persian not stored whole (an English mark before it), an
  // English text, a text of digits.
  const std::string persian = reader::textName("20250101-090002", 0);
  put(persian, "سلام از تهران");
  put(reader::wholeTextName(persian, 0), "whole");
  ASSERT_TRUE(reader::appendIndexEntry(state_, {persian, {}, reader::wholeTextName(persian, 0)}));
  put("20250101-090001.txt", "Hello from Berlin");
  put("20250101-090000.txt", "12345");
  startOK();
  showAndWait();
  ASSERT_TRUE(listed());
  EXPECT_NE(dynamic_cast<OwnDirectionDelegate*>(list()->itemDelegateForColumn(InboxModel::kText)),
            nullptr);
  const DelegateProbe probe;
  QAbstractItemModel* model = list()->model();
  ASSERT_EQ(model->rowCount(), 3);
  EXPECT_TRUE(
      model->index(0, InboxModel::kText).data().toString().startsWith("[not stored whole]"));
  for (const Qt::LayoutDirection ui : {kLtr, kRtl}) {
    const AppDirection app(ui);
    const auto drawn = [&](int row) {
      return probe.drawnIn(list(), model->index(row, InboxModel::kText));
    };
    EXPECT_EQ((std::vector{drawn(0), drawn(1), drawn(2)}), (std::vector{kRtl, kLtr, ui}));
  }
}

}  // namespace
}  // namespace quorvel::app
