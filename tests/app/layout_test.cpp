// The window's layout: positions and sizes at start and after a resize, the smallest size, captions, the
// font and colours, the tab order and the start values of the pickers.
#include <QCheckBox>
#include <QDateEdit>
#include <QDesktopServices>
#include <QEnterEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTimeEdit>
#include <QUrl>

#include "tests/app/window_fixture.h"

namespace {

using apptest::Settle;
using apptest::WindowTest;

// A control's rectangle at the start size: left, top, width, height.
struct Placed {
  // The object name by which Find looks the control up.
  const char* name;
  // Relative to the control's parent, as QWidget::geometry() gives it: the window for the first
  // table, the page for the second.
  QRect rect;
};

// The controls placed directly on the window.
const Placed kWindowControls[] = {
    {"lstFile", {0, 8, 350, 89}},  {"btnRefer", {354, 8, 49, 25}}, {"btnTop", {354, 40, 49, 25}},
    {"btnEnd", {354, 72, 49, 25}}, {"edtExt", {347, 99, 57, 20}},  {"PageControl1", {0, 120, 405, 121}},
};

// Controls of the pages whose rectangles do not depend on the page's width.
const Placed kPageControls[] = {
    {"chkBackup", {32, 73, 153, 17}},       {"lbledtBackup", {248, 71, 57, 20}},
    {"btnReplace", {320, 64, 73, 25}},      {"chkRegExp", {32, 52, 129, 17}},
    {"chkFilename", {16, 8, 97, 17}},       {"chkExtension", {16, 64, 89, 17}},
    {"lbledtExtension", {120, 62, 57, 20}}, {"btnChange", {320, 64, 73, 25}},
    {"chkCreatetime", {40, 8, 97, 17}},     {"DTCreateDate", {144, 6, 89, 20}},
    {"DTCreateTime", {240, 6, 73, 20}},     {"chkModifytime", {40, 32, 97, 17}},
    {"DTModifyDate", {144, 30, 89, 20}},    {"DTModifyTime", {240, 30, 73, 20}},
    {"chkAccesstime", {40, 56, 97, 17}},    {"DTAccessDate", {144, 54, 89, 20}},
    {"DTAccessTime", {240, 54, 73, 20}},    {"btnTime", {320, 64, 73, 25}},
    {"btnDelete", {152, 8, 97, 25}},        {"Image1", {87, 16, 33, 33}},
};

// Edit boxes that stretch with their page: left, top, height, and the gap to the page's right edge.
struct Stretched {
  const char* name;
  int left;
  int top;
  int height;
  // The width follows from the page: page width - right_gap - left.
  int right_gap;
};
// On a page 397 wide all three come out equally wide: 397 - 4 - 72 = 321 and 397 - 60 - 16 = 321.
const Stretched kStretched[] = {
    {"lbledtBefore", 72, 2, 20, 4}, {"lbledtAfter", 72, 27, 20, 4}, {"lbledtFilename", 16, 30, 20, 60}};

class LayoutTest : public WindowTest {
 protected:
  // Each LayoutTest case starts with a freshly opened window and no command-line paths.
  void SetUp() override { Open(); }

  // Checks every fixed control and the stretched edit boxes, with the window's growth dx, dy since start.
  void ExpectLayout(int dx, int dy) {
    // Gives a window control's expected rectangle after growth. The list grows both ways, the tab
    // control widens and moves down at a fixed height, and edtExt only moves down. For growth 150,
    // 90 the list goes from 350 x 89 to 500 x 179, the tab control's top from 120 to 210, and
    // btnRefer's left from 354 to 504.
    const auto grown = [&](const char* name, QRect rect) {
      if (QString(name) == "lstFile") return rect.adjusted(0, 0, dx, dy);
      if (QString(name) == "PageControl1")
        return QRect(rect.x(), rect.y() + dy, rect.width() + dx, rect.height());
      if (QString(name) == "edtExt") return rect.translated(0, dy);
      return rect.translated(dx, 0);  // the three buttons
    };
    for (const Placed& p : kWindowControls) {
      SCOPED_TRACE(p.name);
      EXPECT_EQ(Find(p.name)->geometry(), grown(p.name, p.rect));
    }
    auto* label5 = Find<QLabel>("Label5");
    // Label5 moves down with edtExt; only its position is checked, not its size.
    EXPECT_EQ(label5->pos(), QPoint(3, 103 + dy));
    // No growth is added here: these rectangles are relative to the page, and the controls keep
    // their place when the page widens.
    for (const Placed& p : kPageControls) {
      SCOPED_TRACE(p.name);
      EXPECT_EQ(Find(p.name)->geometry(), p.rect);
    }
    for (const Stretched& s : kStretched) {
      SCOPED_TRACE(s.name);
      QWidget* edit = Find(s.name);
      // The page has to be shown before its width is read, because the stack inside a QTabWidget
      // sizes only the current page; a hidden one could still have its width from before the
      // resize.
      ShowPageOf(edit);
      const int page_width = edit->parentWidget()->width();
      EXPECT_EQ(edit->geometry(), QRect(s.left, s.top, page_width - s.right_gap - s.left, s.height));
    }
  }
};

// Checks the layout at the start size, grown, and shrunk back, in that order, so the last check
// also proves that the controls return from their grown places.
TEST_F(LayoutTest, StartsAtItsDesignSizeAndFollowsResizesByItsAnchors) {
  EXPECT_EQ(window_->size(), QSize(406, 240));
  ExpectLayout(0, 0);

  window_->resize(406 + 150, 240 + 90);
  Settle();
  ExpectLayout(150, 90);

  // The window cannot become smaller than its start size.
  EXPECT_EQ(window_->minimumSize(), QSize(406, 240));
  // Qt bounds a resize by the minimum size, so asking for 300 x 150 from the grown window ends at
  // 406 x 240.
  window_->resize(300, 150);
  Settle();
  EXPECT_EQ(window_->size(), QSize(406, 240));
  ExpectLayout(0, 0);
}

// ExpectLayout takes the page's width as it finds it; this test ties that width to a number. The
// tolerance of 6 accepts pages 391 to 403 wide and edits 315 to 327 wide.
TEST_F(LayoutTest, PagesGiveTheEditsTheirDesignWidth) {
  // At the start size each page is close to 397 x 94, so the stretching edits keep close to 321 pixels.
  QWidget* page = Find("TabSheet1");
  EXPECT_NEAR(page->width(), 397, 6);
  EXPECT_NEAR(page->height(), 94, 6);
  EXPECT_NEAR(Find("lbledtBefore")->width(), 321, 6);
}

TEST_F(LayoutTest, LabelledEditsKeepTheirLabelsBeside) {
  struct Case {
    const char* edit;
    const char* caption;
    // True when the label stands left of its edit, false when it stands right of it.
    bool left;
  };
  const Case cases[] = {{"lbledtBefore", "検索文字列", true},
                        {"lbledtAfter", "置換文字列", true},
                        {"lbledtBackup", "拡張子 *.", true},
                        {"lbledtFilename", "001～999", false},
                        {"lbledtExtension", "*.", true}};
  // The labels are checked at a size other than the start size. This matters most for
  // lbledtFilename: its label is on the right, so it has to follow the edit's moving right edge.
  window_->resize(500, 300);
  Settle();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edit);
    QWidget* edit = Find(c.edit);
    ShowPageOf(edit);
    // A label's object name is that of its edit with "Label" added, as in lbledtBeforeLabel.
    auto* label = Find<QLabel>((std::string(c.edit) + "Label").c_str());
    EXPECT_EQ(label->text(), QString::fromUtf8(c.caption));
    EXPECT_EQ(label->height(), 12);
    // A label 12 high beside an edit 20 high is centred by an offset of (20 - 12) / 2 = 4.
    EXPECT_EQ(label->y(), edit->y() + 4);
    if (c.left) {
      // QRect::right() is left + width - 1, so 1 is added to reach the true edge and 3 more for
      // the gap. For an edit at x = 72 the label's right() must be 68.
      EXPECT_EQ(label->geometry().right() + 1 + 3, edit->x());
    } else {
      EXPECT_EQ(edit->geometry().right() + 1 + 3, label->x());
    }
    // isVisible() is true only when the page is showing too, which is another reason for
    // ShowPageOf above.
    EXPECT_TRUE(label->isVisible());
  }
}

TEST_F(LayoutTest, CaptionsTextsAndStartStates) {
  EXPECT_EQ(window_->windowTitle(), "Zorvan");
  const std::pair<const char*, const char*> captions[] = {
      {"btnRefer", "追加"},
      {"btnTop", "最前面"},
      {"btnEnd", "終了"},
      {"Label5", "ドロップ時、この拡張子のファイルだけリストに登録 （空白は全て） *."},
      {"chkBackup", "バックアップファイル作成"},
      {"btnReplace", "置換"},
      {"chkRegExp", "正規表現を使用する"},
      {"chkFilename", "ファイル名変更"},
      {"chkExtension", "拡張子変更"},
      {"btnChange", "変更"},
      {"chkCreatetime", "作成日"},
      {"chkModifytime", "最終更新日"},
      {"chkAccesstime", "最終アクセス日"},
      {"btnTime", "更新"},
      {"btnDelete", "ファイル完全削除"},
      {"Label6", "現在リストに登録されているファイルを適当なデータで上書きしてから削除。"},
      {"Label7", "これで削除したファイルは復旧不可能になります。ご利用は計画的に。"},
      {"Label1", "Zorvan"},
      {"Label2", "Ver 1.5d"},
  };
  for (const auto& [name, caption] : captions) {
    SCOPED_TRACE(name);
    const QWidget* widget = Find(name);
    // Push buttons and check boxes are both QAbstractButtons; any other name in the table must
    // belong to a QLabel, as those are the two types whose text is read here.
    const QString text = qobject_cast<const QAbstractButton*>(widget)
                             ? qobject_cast<const QAbstractButton*>(widget)->text()
                             : qobject_cast<const QLabel*>(widget)->text();
    EXPECT_EQ(text, QString::fromUtf8(caption));
  }
  EXPECT_FALSE(Find<QLabel>("Label4")->text().isEmpty());

  auto* pages = Find<QTabWidget>("PageControl1");
  // Listed in tab order, which is not the order of the names: TabSheet5 stands before TabSheet4.
  const std::pair<const char*, const char*> tabs[] = {{"TabSheet1", "文字列置換"},
                                                      {"TabSheet2", "連番/拡張子"},
                                                      {"TabSheet3", "タイムスタンプ"},
                                                      {"TabSheet5", "危険な機能"},
                                                      {"TabSheet4", "これについて"}};
  // Stops the test on a wrong count, since the loop below uses widget(i), which is null past the
  // last page.
  ASSERT_EQ(pages->count(), 5);
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(pages->widget(i)->objectName(), tabs[i].first);
    EXPECT_EQ(pages->tabText(i), QString::fromUtf8(tabs[i].second));
    // Five tabs of 80 take 400 pixels, which fits the tab control's start width of 405.
    EXPECT_EQ(pages->tabBar()->tabRect(i).width(), 80);
  }
  EXPECT_EQ(pages->currentIndex(), 0);

  // Every check box starts empty but the backup; the texts start empty but the backup extension.
  for (const char* name :
       {"chkRegExp", "chkFilename", "chkExtension", "chkCreatetime", "chkModifytime", "chkAccesstime"}) {
    EXPECT_FALSE(Find<QCheckBox>(name)->isChecked()) << name;
  }
  EXPECT_TRUE(Find<QCheckBox>("chkBackup")->isChecked());
  EXPECT_EQ(Find<QLineEdit>("lbledtBackup")->text(), "bak");
  for (const char* name : {"edtExt", "lbledtBefore", "lbledtAfter", "lbledtFilename", "lbledtExtension"}) {
    EXPECT_TRUE(Find<QLineEdit>(name)->text().isEmpty()) << name;
  }
  EXPECT_EQ(Find<widgets::THScrollListbox>("lstFile")->count(), 0);
  EXPECT_EQ(Find<widgets::THScrollListbox>("lstFile")->selectionMode(), QAbstractItemView::ExtendedSelection);
}

TEST_F(LayoutTest, FontColoursAndTheLink) {
  // QFont::family() gives the family that was asked for, so this does not show that the font is
  // installed.
  EXPECT_EQ(window_->font().family(), "IPAPGothic");
  EXPECT_EQ(window_->font().pixelSize(), 12);
  EXPECT_EQ(Find("btnReplace")->font().pixelSize(), 12);
  EXPECT_EQ(Find<QLabel>("Label7")->palette().color(QPalette::WindowText), QColor(255, 0, 0));

  auto* link = Find<QLabel>("Label3");
  ShowPageOf(link);
  EXPECT_TRUE(link->text().startsWith("http"));
  EXPECT_TRUE(link->font().underline());
  EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
  EXPECT_EQ(link->palette().color(QPalette::WindowText), QColor(0, 0, 255));
  // The enter and leave events are sent straight to the label, so the colour change is tested
  // without depending on where the real pointer is.
  QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), link->mapToGlobal(QPointF(2, 2)));
  QCoreApplication::sendEvent(link, &enter);
  EXPECT_EQ(link->palette().color(QPalette::WindowText), QColor(255, 0, 0));
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(link, &leave);
  EXPECT_EQ(link->palette().color(QPalette::WindowText), QColor(0, 0, 255));
}

// Receives the addresses that the desktop is asked to open.
class UrlCatcher : public QObject {
  Q_OBJECT

 public:
  // The addresses received.
  QList<QUrl> urls;

 public slots:
  // Notes one address.
  void Open(const QUrl& url) { urls.append(url); }
};

// The handlers catch the address inside the test, so no browser is started. Both schemes are
// registered, so the test works whichever of them the link uses. Qt finds the slot by its name,
// "Open", which is why UrlCatcher needs Q_OBJECT and the moc include at the end.
TEST_F(LayoutTest, ClickingTheLinkOpensTheHomePage) {
  UrlCatcher catcher;
  QDesktopServices::setUrlHandler("https", &catcher, "Open");
  QDesktopServices::setUrlHandler("http", &catcher, "Open");
  auto* link = Find<QLabel>("Label3");
  ShowPageOf(link);
  QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(3, 3));
  // The handlers are removed before the first ASSERT, which may leave the test early and destroy
  // catcher while Qt still points to it.
  QDesktopServices::unsetUrlHandler("https");
  QDesktopServices::unsetUrlHandler("http");
  ASSERT_EQ(catcher.urls.size(), 1);
  EXPECT_EQ(catcher.urls[0].toString(), link->text());
}

// Returns the name of the control that holds the keyboard focus (a control's inner parts count as it).
QString FocusName(const QStringList& names) {
  // Climbs from the focused widget to the nearest ancestor in names. A page control missing from
  // names would be reported as PageControl1, which contains it, so names must hold all the stops
  // expected on that page.
  for (QWidget* w = QApplication::focusWidget(); w != nullptr; w = w->parentWidget()) {
    if (names.contains(w->objectName())) return w->objectName();
  }
  return "(none)";
}

// Walks the whole focus chain once for each page. One press must move on by one entry, so a date
// or time picker is a single stop, not one for each of its fields.
TEST_F(LayoutTest, TabKeyWalksTheControlsInOrder) {
  const QStringList window_part = {"btnRefer", "lstFile", "btnTop", "edtExt", "PageControl1"};
  struct Case {
    const char* page;
    QStringList controls;
  };
  const Case cases[] = {
      {"TabSheet1", {"lbledtBefore", "lbledtAfter", "chkBackup", "lbledtBackup", "btnReplace", "chkRegExp"}},
      {"TabSheet2", {"chkFilename", "lbledtFilename", "chkExtension", "lbledtExtension", "btnChange"}},
      // The creation-time row is disabled and passed over.
      {"TabSheet3",
       {"chkModifytime", "DTModifyDate", "DTModifyTime", "chkAccesstime", "DTAccessDate", "DTAccessTime",
        "btnTime"}},
      {"TabSheet5", {"btnDelete"}},
      {"TabSheet4", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    ShowPageOf(Find(c.page));
    // The walk goes round: after the page's controls come btnEnd and then btnRefer again.
    // TabSheet1 gives 5 + 6 + 2 = 13 entries, and TabSheet4, with no stops of its own, gives 7.
    const QStringList expected = window_part + c.controls + QStringList{"btnEnd", "btnRefer"};
    // The focus is set after the page change, so the walk starts at btnRefer whatever that change
    // did to the focus.
    Find("btnRefer")->setFocus();
    Settle();
    QStringList walked = {FocusName(expected)};
    // Starts at 1 because the first entry is the starting focus, so 13 entries take 12 presses.
    for (qsizetype i = 1; i < expected.size(); ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      walked.append(FocusName(expected));
    }
    EXPECT_EQ(walked, expected);
  }
}

// Makes its own window instead of using the fixture, so that the two clock readings closely
// enclose the constructor. The pickers must hold a moment between them.
TEST(Pickers, ShowTheMomentTheWindowWasCreated) {
  const QDateTime before = QDateTime::currentDateTime();
  app::TfrmMain window;
  const QDateTime after = QDateTime::currentDateTime();
  for (const char* name : {"DTCreateDate", "DTModifyDate", "DTAccessDate"}) {
    SCOPED_TRACE(name);
    auto* date = window.findChild<QDateEdit*>(name);
    ASSERT_NE(date, nullptr);
    // Either date is right when midnight passes during construction.
    EXPECT_TRUE(date->date() == before.date() || date->date() == after.date());
    EXPECT_TRUE(date->calendarPopup());
  }
  for (const char* name : {"DTCreateTime", "DTModifyTime", "DTAccessTime"}) {
    SCOPED_TRACE(name);
    auto* time = window.findChild<QTimeEdit*>(name);
    ASSERT_NE(time, nullptr);
    // The picker holds only a time, so it is joined to the date of before. Milliseconds count: if
    // before is 10:00:05.400, a picker cut to 10:00:05.000 would be too early and fail.
    const QDateTime shown(before.date(), time->time());
    // Across midnight the joined value can be wrong by almost a day: 00:00:00 with the old date
    // lies far before 23:59:59. The time is therefore not judged when the dates differ.
    EXPECT_TRUE((shown >= before && shown <= after) || before.date() != after.date());
    EXPECT_EQ(time->buttonSymbols(), QAbstractSpinBox::UpDownArrows);
  }
  // Linux cannot set a creation time: the row says so and cannot be used.
  for (const char* name : {"chkCreatetime", "DTCreateDate", "DTCreateTime"}) {
    SCOPED_TRACE(name);
    QWidget* widget = window.findChild<QWidget*>(name);
    EXPECT_FALSE(widget->isEnabled());
    EXPECT_EQ(widget->toolTip(), "Linux ではファイルの作成日時を変更できません");
  }
}

// Changing the window flags of a shown QWidget hides it, so the window has to be shown again;
// hence the checks that it is visible and, after the first click, has kept its geometry. The
// button's text names what the next click will do.
TEST_F(LayoutTest, TopButtonTogglesAlwaysOnTop) {
  auto* top = Find<QPushButton>("btnTop");
  const QRect geometry = window_->geometry();
  QTest::mouseClick(top, Qt::LeftButton);
  Settle();
  EXPECT_EQ(top->text(), "戻す");
  EXPECT_TRUE(window_->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_TRUE(window_->isVisible());
  EXPECT_EQ(window_->geometry(), geometry);
  QTest::mouseClick(top, Qt::LeftButton);
  Settle();
  EXPECT_EQ(top->text(), "最前面");
  EXPECT_FALSE(window_->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_TRUE(window_->isVisible());
  EXPECT_TRUE(shown_.empty());
}

// The window object has to outlive its closing, since its visibility is read afterwards.
TEST_F(LayoutTest, EndButtonClosesTheWindow) {
  QTest::mouseClick(Find("btnEnd"), Qt::LeftButton);
  Settle();
  EXPECT_FALSE(window_->isVisible());
  EXPECT_TRUE(shown_.empty());
}

}  // namespace

#include "layout_test.moc"
