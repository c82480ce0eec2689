// The scrolling list box: its extent follows every change of the entries and of the font, and the
// horizontal scroll bar shows exactly when the widest entry (with its space) is wider than the viewport.
#include "widgets/h_scroll_listbox.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>
#include <QScrollBar>
#include <QTest>

namespace {

using widgets::THScrollListbox;

// Lets Qt finish delayed layouts and scroll-bar updates.
void Settle() {
  for (int i = 0; i < 3; ++i) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
  }
}

// A shown list, 200 pixels wide and tall enough that no vertical bar appears, in a fixed font.
class ListTest : public testing::Test {
 protected:
  void SetUp() override {
    QFont font("IPAPGothic");
    font.setPixelSize(12);
    list_.setFont(font);
    list_.resize(200, 300);
    list_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list_));
    Settle();
  }

  // Width of a text as an entry in the list's font.
  int Width(const QString& text) const { return list_.EntryWidth(text); }
  // Whether the horizontal bar is shown now.
  bool BarShown() {
    Settle();
    return list_.horizontalScrollBar()->isVisible();
  }

  THScrollListbox list_;
  // Entries narrower and wider than the viewport.
  const QString short_ = "/tmp/a.txt";
  const QString medium_ = "/tmp/folder/b.txt";
  const QString long_ = "/home/user/documents/a rather long folder name/and another one/c.txt";
};

TEST_F(ListTest, ExtentFollowsAddInsertDeleteAndClear) {
  EXPECT_EQ(list_.HorzExtent(), 0);
  EXPECT_FALSE(BarShown());

  list_.AddItem(short_.toUtf8());
  EXPECT_EQ(list_.HorzExtent(), Width(short_));
  list_.AddItem(medium_.toUtf8());
  EXPECT_EQ(list_.HorzExtent(), Width(medium_));
  EXPECT_FALSE(BarShown());

  // Inserting in the middle widens exactly as appending does.
  list_.InsertItem(1, long_.toUtf8());
  EXPECT_EQ(list_.HorzExtent(), Width(long_));
  EXPECT_TRUE(BarShown());
  // Scrolled fully right, the viewport ends one space after the widest entry's last character.
  const QScrollBar* bar = list_.horizontalScrollBar();
  EXPECT_EQ(bar->maximum() + bar->pageStep(), Width(long_));

  // Removing a narrower entry keeps the extent; removing the widest shrinks it to the next widest.
  list_.DeleteItem(0);
  EXPECT_EQ(list_.HorzExtent(), Width(long_));
  list_.DeleteItem(0);
  EXPECT_EQ(list_.HorzExtent(), Width(medium_));
  EXPECT_FALSE(BarShown());

  list_.AddItem(long_.toUtf8());
  list_.clear();
  EXPECT_EQ(list_.HorzExtent(), 0);
  EXPECT_FALSE(BarShown());
}

TEST_F(ListTest, TwoWidestEntriesKeepTheExtentWhenOneGoes) {
  list_.AddItem(long_.toUtf8());
  list_.AddItem(short_.toUtf8());
  list_.AddItem(long_.toUtf8());
  list_.DeleteItem(0);
  EXPECT_EQ(list_.HorzExtent(), Width(long_));
  EXPECT_TRUE(BarShown());
}

TEST_F(ListTest, QtsOwnListOperationsKeepTheExtent) {
  // Entries changed through QListWidget directly reach the same updates.
  list_.addItem(long_);
  EXPECT_EQ(list_.HorzExtent(), Width(long_));
  list_.insertItem(0, short_);
  delete list_.takeItem(1);
  EXPECT_EQ(list_.HorzExtent(), Width(short_));
  list_.addItem(medium_);
  delete list_.item(1);
  EXPECT_EQ(list_.HorzExtent(), Width(short_));
  list_.clear();
  EXPECT_EQ(list_.HorzExtent(), 0);
}

TEST_F(ListTest, FontChangeMeasuresEveryEntryAgain) {
  list_.AddItem(short_.toUtf8());
  list_.AddItem(medium_.toUtf8());
  const int before = list_.HorzExtent();
  QFont bigger = list_.font();
  bigger.setPixelSize(24);
  list_.setFont(bigger);
  EXPECT_EQ(list_.HorzExtent(), Width(medium_));
  EXPECT_GT(list_.HorzExtent(), before);
  EXPECT_TRUE(BarShown());
}

TEST_F(ListTest, BarShowsExactlyWhenTheWidestEntryExceedsTheViewport) {
  list_.AddItem(long_.toUtf8());
  const int frame = list_.width() - list_.viewport()->width();
  // The viewport exactly as wide as the entry: no bar; one pixel narrower: the bar.
  list_.resize(Width(long_) + frame, 300);
  EXPECT_EQ(list_.viewport()->width(), Width(long_));
  EXPECT_FALSE(BarShown());
  list_.resize(Width(long_) + frame - 1, 300);
  EXPECT_TRUE(BarShown());
  EXPECT_EQ(list_.horizontalScrollBar()->maximum(), 1);
}

TEST_F(ListTest, KeepsTheExactBytesOfNamesThatAreNotUtf8) {
  const QByteArray name("/tmp/\x82\xa0\x83\x5c.txt");
  list_.AddItem(name);
  list_.AddItem("/tmp/plain.txt");
  EXPECT_EQ(list_.ItemBytes(0), name);
  EXPECT_EQ(list_.AllBytes(), (QList<QByteArray>{name, "/tmp/plain.txt"}));
  // The name is still shown, with replacement characters for the bytes that are not UTF-8.
  EXPECT_TRUE(list_.item(0)->text().startsWith("/tmp/"));
  EXPECT_TRUE(list_.item(0)->text().contains(QChar(0xFFFD)));
  EXPECT_EQ(list_.HorzExtent(), Width(list_.item(0)->text()));
}

}  // namespace
