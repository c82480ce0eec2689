#include "app/main_window.h"

#include <QApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStyleOptionTab>
#include <QTabBar>
#include <QUrl>
#include <utility>

#include "app/anchors.h"
#include "app/app_icon.h"
#include "app/messages.h"
#include "batch/messages.h"
#include "batch/undo_recorder.h"
#include "platform/codepage.h"
#include "platform/paths.h"
#include "zorvan/version.h"

#ifndef ZORVAN_HOME_PAGE
#define ZORVAN_HOME_PAGE "https://zorvan.example.org/"
#endif

namespace app {

namespace {

// Keeps the undo record of a run started in the window once the run ends, however it ends, so that
// `zorvan-batch undo` can undo it. The window says nothing about the record: its messages stay as they are.
class KeepUndoRecord {
 public:
  explicit KeepUndoRecord(batch::UndoRecorder& recorder) : recorder_(recorder) {}
  KeepUndoRecord(const KeepUndoRecord&) = delete;
  KeepUndoRecord& operator=(const KeepUndoRecord&) = delete;
  ~KeepUndoRecord() {
    try {
      recorder_.Finish();
    } catch (const std::exception&) {
      // The run's own report matters more than its record.
    }
  }

 private:
  batch::UndoRecorder& recorder_;
};

// The width of every tab of the page control in pixels.
constexpr int kTabWidth = 80;
// The size of each page at the window's start size, for which the pages' layouts are given.
constexpr QSize kPageDesignSize{397, 94};
// The picture of the about page, drawn at its own size.
constexpr int kAboutIconSize = 32;
// The width of the time pickers: wide enough for a two-digit hour with seconds beside the up-down arrows.
constexpr int kTimePickerWidth = 73;
// Pure red: the warning on the dangerous page and the link under the mouse.
const QColor kPureRed(255, 0, 0);
// Pure blue: the link when the mouse is elsewhere.
const QColor kPureBlue(0, 0, 255);

// A tab bar whose tabs are all kTabWidth pixels wide, each caption centred on its whole tab (the style's
// padding would leave too little room for a caption of seven Japanese characters).
class FixedWidthTabBar : public QTabBar {
 public:
  // Creates the tab bar.
  explicit FixedWidthTabBar(QWidget* parent) : QTabBar(parent) {
    setElideMode(Qt::ElideNone);
    setExpanding(false);
    setDrawBase(true);
  }

 protected:
  // Returns the style's height with the fixed width.
  QSize tabSizeHint(int index) const override {
    return QSize(kTabWidth, QTabBar::tabSizeHint(index).height());
  }
  // Keeps every tab at the fixed width, also where the style would make it smaller.
  QSize minimumTabSizeHint(int index) const override { return tabSizeHint(index); }

  // Draws the tabs' shapes with the style and their captions centred, the current tab last.
  void paintEvent(QPaintEvent* event) override {
    (void)event;
    QPainter painter(this);
    const auto draw = [&](int index) {
      QStyleOptionTab option;
      initStyleOption(&option, index);
      style()->drawControl(QStyle::CE_TabBarTabShape, &option, &painter, this);
      QRect text_rect = option.rect;
      // The current tab stands out a little; keep its caption in step with its shape.
      if (index != currentIndex())
        text_rect.adjust(0, style()->pixelMetric(QStyle::PM_TabBarTabShiftVertical, &option, this), 0, 0);
      style()->drawItemText(&painter, text_rect, Qt::AlignCenter | Qt::TextShowMnemonic, option.palette,
                            isTabEnabled(index), option.text, QPalette::WindowText);
      if (option.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
        focus.QStyleOption::operator=(option);
        focus.rect = option.rect.adjusted(3, 3, -3, -3);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
      }
    };
    for (int i = 0; i < count(); ++i) {
      if (i != currentIndex()) draw(i);
    }
    if (currentIndex() >= 0) draw(currentIndex());
  }
};

// A tab widget with the fixed-width tab bar.
class PageControl : public QTabWidget {
 public:
  // Creates the page control with tabs above the pages.
  explicit PageControl(QWidget* parent) : QTabWidget(parent) {
    setTabBar(new FixedWidthTabBar(this));
    setTabPosition(QTabWidget::North);
  }
};

// Disables a button for the life of a run and enables it again however the run ends.
class ButtonGuard {
 public:
  // Disables button.
  explicit ButtonGuard(QWidget* button) : button_(button) { button_->setEnabled(false); }
  // Enables the button again.
  ~ButtonGuard() { button_->setEnabled(true); }
  ButtonGuard(const ButtonGuard&) = delete;
  ButtonGuard& operator=(const ButtonGuard&) = delete;

 private:
  // The clicked button.
  QWidget* button_;
};

// Returns a picker pair's moment: the date picker's date with the time picker's time of day.
platform::LocalDateTime Moment(const QDateEdit* date_picker, const QTimeEdit* time_picker) {
  const QDate date = date_picker->date();
  const QTime time = time_picker->time();
  platform::LocalDateTime moment;
  moment.year = date.year();
  moment.month = date.month();
  moment.day = date.day();
  moment.hour = time.hour();
  moment.minute = time.minute();
  moment.second = time.second();
  moment.millisecond = time.msec();
  return moment;
}

// Returns the exact bytes of a dropped local file's path, also for names that are not UTF-8 (the URL keeps
// such bytes percent-encoded).
std::string LocalPathBytes(const QUrl& url) {
  if (url.host().isEmpty() || url.host() == QLatin1String("localhost")) {
    return QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString();
  }
  return QFile::encodeName(url.toLocalFile()).toStdString();
}

// Creates a label at left, top in parent, sized to its text.
QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, int left, int top) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  label->adjustSize();
  label->move(left, top);
  return label;
}

// A date picker that the Tab key leaves as a whole; the arrow keys move between its fields.
class DatePicker : public QDateEdit {
 public:
  using QDateEdit::QDateEdit;

 protected:
  // Moves the focus to the next control instead of the next field.
  bool focusNextPrevChild(bool next) override { return QWidget::focusNextPrevChild(next); }
};

// A time picker that the Tab key leaves as a whole; the arrow keys move between its fields.
class TimePicker : public QTimeEdit {
 public:
  using QTimeEdit::QTimeEdit;

 protected:
  // Moves the focus to the next control instead of the next field.
  bool focusNextPrevChild(bool next) override { return QWidget::focusNextPrevChild(next); }
};

// Returns the font of the date and time pickers: the fixed-pitch sibling of the window's font, whose digits
// are half as wide as they are high, so that a full date fits beside the drop-down arrow.
QFont PickerFont() {
  QFont font(QStringLiteral("IPAGothic"));
  font.setPixelSize(12);
  font.setStyleHint(QFont::Monospace);
  return font;
}

// Returns the short date format of the window's language (year/month/day with four-digit years), whatever
// the locale of the session: the window speaks Japanese throughout.
QString ShortDateFormat() {
  return QLocale(QLocale::Japanese, QLocale::Japan).dateFormat(QLocale::ShortFormat);
}

}  // namespace

TfrmMain::TfrmMain(std::vector<std::string> args, QWidget* parent) : QWidget(parent), args_(std::move(args)) {
  FormCreate();
}

TfrmMain::~TfrmMain() = default;

void TfrmMain::FormCreate() {
  setObjectName("frmMain");
  setWindowTitle(msg::kAppTitle);
  setWindowIcon(AppIcon());
  QFont font(QStringLiteral("IPAPGothic"));
  font.setPixelSize(12);
  font.setStyleHint(QFont::SansSerif);
  setFont(font);
  resize(kDesignSize);
  setMinimumSize(kDesignSize);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    move(screen->availableGeometry().center() - rect().center());
  }

  CreateWindowControls();
  CreatePages();
  SetTabOrder();

  // Dropped files and folders arrive at the window itself: no child takes a drop for its own.
  for (QWidget* child : findChildren<QWidget*>()) child->setAcceptDrops(false);
  setAcceptDrops(true);

  OpenDialog1->setDirectory(DialogFolder());

  AWKStr.SetLineSeparator(regex::mcls_CRLF);
  AWKStr.SetUseFuzzyCharDic(false);
  AWKStr.SetUseSynonymDic(false);

  const QDateTime now = QDateTime::currentDateTime();
  for (QDateEdit* date : {DTCreateDate, DTModifyDate, DTAccessDate}) date->setDate(now.date());
  for (QTimeEdit* time : {DTCreateTime, DTModifyTime, DTAccessTime}) time->setTime(now.time());

  PageControl1->setCurrentIndex(0);
  btnRefer->setFocus();
}

void TfrmMain::CreateWindowControls() {
  auto* anchors = new Anchors(this, kDesignSize);

  lstFile = new widgets::THScrollListbox(this);
  lstFile->setObjectName("lstFile");
  anchors->Add(lstFile, {0, 8, 350, 89}, kAnchorLeft | kAnchorTop | kAnchorRight | kAnchorBottom);
  lstFile->installEventFilter(this);

  btnRefer = new QPushButton(QStringLiteral("追加"), this);
  btnRefer->setObjectName("btnRefer");
  anchors->Add(btnRefer, {354, 8, 49, 25}, kAnchorTop | kAnchorRight);
  connect(btnRefer, &QPushButton::clicked, this, [this] { RunHandler([this] { btnReferClick(); }); });

  btnTop = new QPushButton(QStringLiteral("最前面"), this);
  btnTop->setObjectName("btnTop");
  anchors->Add(btnTop, {354, 40, 49, 25}, kAnchorTop | kAnchorRight);
  connect(btnTop, &QPushButton::clicked, this, [this] { RunHandler([this] { btnTopClick(); }); });

  btnEnd = new QPushButton(QStringLiteral("終了"), this);
  btnEnd->setObjectName("btnEnd");
  anchors->Add(btnEnd, {354, 72, 49, 25}, kAnchorTop | kAnchorRight);
  connect(btnEnd, &QPushButton::clicked, this, [this] { RunHandler([this] { btnEndClick(); }); });

  Label5 =
      MakeLabel(this, "Label5",
                QStringLiteral("ドロップ時、この拡張子のファイルだけリストに登録 （空白は全て） *."), 3, 103);
  anchors->Add(Label5, Label5->geometry(), kAnchorLeft | kAnchorBottom);

  edtExt = new QLineEdit(this);
  edtExt->setObjectName("edtExt");
  anchors->Add(edtExt, {347, 99, 57, 20}, kAnchorLeft | kAnchorBottom);

  PageControl1 = new PageControl(this);
  PageControl1->setObjectName("PageControl1");
  anchors->Add(PageControl1, {0, 120, 405, 121}, kAnchorLeft | kAnchorRight | kAnchorBottom);

  OpenDialog1 = new QFileDialog(this);
  OpenDialog1->setObjectName("OpenDialog1");
  OpenDialog1->setWindowTitle(QString());
  OpenDialog1->setFileMode(QFileDialog::ExistingFiles);
  OpenDialog1->setAcceptMode(QFileDialog::AcceptOpen);
  OpenDialog1->setOption(QFileDialog::HideNameFilterDetails, true);
  OpenDialog1->setNameFilters({QStringLiteral("テキストファイル（*.txt） (*.txt)"),
                               QStringLiteral("htmlファイル（*.html） (*.html)"),
                               QStringLiteral("すべて (*)")});
  OpenDialog1->selectNameFilter(OpenDialog1->nameFilters().constFirst());
  OpenDialog1->setSizeGripEnabled(true);
}

void TfrmMain::CreatePages() {
  using widgets::LabeledEdit;
  const auto page = [this](const char* name, const QString& caption) {
    auto* sheet = new QWidget;
    sheet->setObjectName(name);
    PageControl1->addTab(sheet, caption);
    return sheet;
  };
  const auto button = [this](QWidget* parent, const char* name, const QString& caption, QRect rect,
                             void (TfrmMain::*handler)()) {
    auto* result = new QPushButton(caption, parent);
    result->setObjectName(name);
    result->setGeometry(rect);
    connect(result, &QPushButton::clicked, this,
            [this, handler] { RunHandler([this, handler] { (this->*handler)(); }); });
    return result;
  };
  const auto check = [](QWidget* parent, const char* name, const QString& caption, QRect rect) {
    auto* result = new QCheckBox(caption, parent);
    result->setObjectName(name);
    result->setGeometry(rect);
    return result;
  };
  const auto edit = [](QWidget* parent, const char* name, const QString& caption,
                       LabeledEdit::LabelPosition side, const QString& text) {
    auto* result = new LabeledEdit(caption, side, parent);
    result->setObjectName(name);
    result->EditLabel()->setObjectName(QString::fromLatin1(name) + QStringLiteral("Label"));
    result->setText(text);
    return result;
  };

  // Text replacement.
  TabSheet1 = page("TabSheet1", QStringLiteral("文字列置換"));
  auto* anchors1 = new Anchors(TabSheet1, kPageDesignSize);
  lbledtBefore =
      edit(TabSheet1, "lbledtBefore", QStringLiteral("検索文字列"), LabeledEdit::LabelPosition::kLeft, {});
  anchors1->Add(lbledtBefore, {72, 2, 321, 20}, kAnchorLeft | kAnchorTop | kAnchorRight);
  lbledtAfter =
      edit(TabSheet1, "lbledtAfter", QStringLiteral("置換文字列"), LabeledEdit::LabelPosition::kLeft, {});
  anchors1->Add(lbledtAfter, {72, 27, 321, 20}, kAnchorLeft | kAnchorTop | kAnchorRight);
  chkBackup = check(TabSheet1, "chkBackup", QStringLiteral("バックアップファイル作成"), {32, 73, 153, 17});
  chkBackup->setChecked(true);
  lbledtBackup = edit(TabSheet1, "lbledtBackup", QStringLiteral("拡張子 *."),
                      LabeledEdit::LabelPosition::kLeft, QStringLiteral("bak"));
  lbledtBackup->setGeometry(248, 71, 57, 20);
  btnReplace =
      button(TabSheet1, "btnReplace", QStringLiteral("置換"), {320, 64, 73, 25}, &TfrmMain::btnReplaceClick);
  chkRegExp = check(TabSheet1, "chkRegExp", QStringLiteral("正規表現を使用する"), {32, 52, 129, 17});

  // Numbered renaming and extension change.
  TabSheet2 = page("TabSheet2", QStringLiteral("連番/拡張子"));
  auto* anchors2 = new Anchors(TabSheet2, kPageDesignSize);
  chkFilename = check(TabSheet2, "chkFilename", QStringLiteral("ファイル名変更"), {16, 8, 97, 17});
  lbledtFilename =
      edit(TabSheet2, "lbledtFilename", QStringLiteral("001～999"), LabeledEdit::LabelPosition::kRight, {});
  anchors2->Add(lbledtFilename, {16, 30, 321, 20}, kAnchorLeft | kAnchorTop | kAnchorRight);
  chkExtension = check(TabSheet2, "chkExtension", QStringLiteral("拡張子変更"), {16, 64, 89, 17});
  lbledtExtension =
      edit(TabSheet2, "lbledtExtension", QStringLiteral("*."), LabeledEdit::LabelPosition::kLeft, {});
  lbledtExtension->setGeometry(120, 62, 57, 20);
  btnChange =
      button(TabSheet2, "btnChange", QStringLiteral("変更"), {320, 64, 73, 25}, &TfrmMain::btnChangeClick);

  // Time stamps: one row per file time.
  TabSheet3 = page("TabSheet3", QStringLiteral("タイムスタンプ"));
  const auto date = [](QWidget* parent, const char* name, int top) {
    auto* result = new DatePicker(parent);
    result->setObjectName(name);
    result->setFont(PickerFont());
    result->setCalendarPopup(true);
    result->setDisplayFormat(ShortDateFormat());
    result->setGeometry(144, top, 89, 20);
    return result;
  };
  const auto time = [](QWidget* parent, const char* name, int top) {
    auto* result = new TimePicker(parent);
    result->setObjectName(name);
    result->setFont(PickerFont());
    result->setDisplayFormat(QStringLiteral("H:mm:ss"));
    result->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    result->setGeometry(240, top, kTimePickerWidth, 20);
    return result;
  };
  chkCreatetime = check(TabSheet3, "chkCreatetime", QStringLiteral("作成日"), {40, 8, 97, 17});
  DTCreateDate = date(TabSheet3, "DTCreateDate", 6);
  DTCreateTime = time(TabSheet3, "DTCreateTime", 6);
  chkModifytime = check(TabSheet3, "chkModifytime", QStringLiteral("最終更新日"), {40, 32, 97, 17});
  DTModifyDate = date(TabSheet3, "DTModifyDate", 30);
  DTModifyTime = time(TabSheet3, "DTModifyTime", 30);
  chkAccesstime = check(TabSheet3, "chkAccesstime", QStringLiteral("最終アクセス日"), {40, 56, 97, 17});
  DTAccessDate = date(TabSheet3, "DTAccessDate", 54);
  DTAccessTime = time(TabSheet3, "DTAccessTime", 54);
  btnTime = button(TabSheet3, "btnTime", QStringLiteral("更新"), {320, 64, 73, 25}, &TfrmMain::btnTimeClick);
  // Linux file systems keep a creation time that no program may set: the row says so instead of pretending.
  if (!platform::kCanSetCreationTime) {
    for (QWidget* widget : std::initializer_list<QWidget*>{chkCreatetime, DTCreateDate, DTCreateTime}) {
      widget->setEnabled(false);
      widget->setToolTip(QString::fromUtf8(batch::msg::kCreationTimeUnsupported));
    }
  }

  // Overwrite-and-delete.
  TabSheet5 = page("TabSheet5", QStringLiteral("危険な機能"));
  btnDelete = button(TabSheet5, "btnDelete", QStringLiteral("ファイル完全削除"), {152, 8, 97, 25},
                     &TfrmMain::btnDeleteClick);
  Label6 = MakeLabel(TabSheet5, "Label6",
                     QStringLiteral("現在リストに登録されているファイルを適当なデータで上書きしてから削除。"),
                     8, 45);
  Label7 =
      MakeLabel(TabSheet5, "Label7",
                QStringLiteral("これで削除したファイルは復旧不可能になります。ご利用は計画的に。"), 20, 67);
  QPalette warning = Label7->palette();
  warning.setColor(QPalette::WindowText, kPureRed);
  Label7->setPalette(warning);

  // About.
  TabSheet4 = page("TabSheet4", QStringLiteral("これについて"));
  Image1 = new QLabel(TabSheet4);
  Image1->setObjectName("Image1");
  Image1->setPixmap(DrawAppIcon(kAboutIconSize));
  Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  Image1->setScaledContents(false);
  Image1->setGeometry(87, 16, 33, 33);
  Label1 = MakeLabel(TabSheet4, "Label1", QString::fromUtf8(msg::kAppTitle), 141, 17);
  Label2 =
      MakeLabel(TabSheet4, "Label2", QStringLiteral("Ver ") + QString::fromUtf8(zorvan::kVersion), 262, 17);
  Label4 = MakeLabel(TabSheet4, "Label4", QStringLiteral("制作：Zorvan 開発チーム"), 137, 37);
  Label3 = MakeLabel(TabSheet4, "Label3", QStringLiteral(ZORVAN_HOME_PAGE), 93, 64);
  QFont link_font = Label3->font();
  link_font.setUnderline(true);
  Label3->setFont(link_font);
  Label3->adjustSize();
  Label3->setCursor(Qt::PointingHandCursor);
  Label3->setAutoFillBackground(false);
  Label3MouseLeave();
  Label3->installEventFilter(this);
}

void TfrmMain::SetTabOrder() {
  // The keyboard's way through the window; controls of hidden pages are passed over by Qt.
  const QList<QWidget*> order = {
      btnRefer,        lstFile,       btnTop,        edtExt,       PageControl1, lbledtBefore,   lbledtAfter,
      chkBackup,       lbledtBackup,  btnReplace,    chkRegExp,    chkFilename,  lbledtFilename, chkExtension,
      lbledtExtension, btnChange,     chkCreatetime, DTCreateDate, DTCreateTime, chkModifytime,  DTModifyDate,
      DTModifyTime,    chkAccesstime, DTAccessDate,  DTAccessTime, btnTime,      btnDelete,      btnEnd};
  for (qsizetype i = 1; i < order.size(); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
}

void TfrmMain::SetMessageSeam(MessageSeam seam) { message_seam_ = std::move(seam); }

MessageAnswer TfrmMain::ShowMessage(const QString& text, const QString& caption, MessageButtons buttons,
                                    MessageIcon icon) {
  if (message_seam_) return message_seam_(text, caption, buttons, icon);
  QMessageBox box(
      icon == MessageIcon::kStop ? QMessageBox::Critical : QMessageBox::NoIcon, caption,
      QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n")),
      buttons == MessageButtons::kOkCancel ? QMessageBox::Ok | QMessageBox::Cancel : QMessageBox::Ok, this);
  // OK of a question cannot be undone: Enter must not give it.
  box.setDefaultButton(buttons == MessageButtons::kOkCancel ? QMessageBox::Cancel : QMessageBox::Ok);
  return box.exec() == QMessageBox::Ok ? MessageAnswer::kOk : MessageAnswer::kCancel;
}

QString TfrmMain::ErrorReportText(const std::string& message) {
  std::string text = message;
  if (!text.empty()) {
    // Compare the first byte of the last character, as the report always has.
    std::size_t last = text.size() - 1;
    while (last > 0 && (static_cast<unsigned char>(text[last]) & 0xC0) == 0x80) --last;
    if (static_cast<unsigned char>(text[last]) > static_cast<unsigned char>('.')) text += '.';
  }
  return QString::fromStdString(text);
}

void TfrmMain::ShowException(const std::exception& error) {
  ShowMessage(ErrorReportText(error.what()), QString::fromUtf8(msg::kAppTitle), MessageButtons::kOk,
              MessageIcon::kStop);
}

void TfrmMain::RunHandler(const std::function<void()>& handler) {
  try {
    handler();
  } catch (const EAbort&) {
    // The handler has said what it had to say.
  } catch (const std::exception& error) {
    ShowException(error);
  }
}

batch::FileList TfrmMain::FileListEntries() const {
  batch::FileList entries;
  entries.reserve(static_cast<std::size_t>(lstFile->count()));
  for (int i = 0; i < lstFile->count(); ++i) entries.push_back(lstFile->ItemBytes(i).toStdString());
  return entries;
}

void TfrmMain::SetFileListEntries(const batch::FileList& entries) {
  lstFile->clear();
  AppendEntries(entries, 0);
}

void TfrmMain::WithFileList(const std::function<void(batch::FileList&)>& work) {
  batch::FileList list = FileListEntries();
  // Operations take entries out of the list as they go: show what is left however the run ends.
  try {
    work(list);
  } catch (...) {
    SetFileListEntries(list);
    throw;
  }
  SetFileListEntries(list);
}

void TfrmMain::AppendEntries(const batch::FileList& list, std::size_t from) {
  for (std::size_t i = from; i < list.size(); ++i) lstFile->AddItem(QByteArray::fromStdString(list[i]));
}

void TfrmMain::AppendAdded(const batch::FileList& list, std::size_t from) {
  AppendEntries(list, from);
  if (list.size() > from) last_added_folder_ = platform::ExtractFileDir(list.back());
}

QString TfrmMain::DialogFolder() const {
  const QString folder = QFile::decodeName(QByteArray::fromStdString(last_added_folder_));
  if (!last_added_folder_.empty() && QFileInfo(folder).isDir()) return folder;
  return QDir::homePath();
}

void TfrmMain::WMDropFiles(const std::vector<std::string>& names) {
  batch::FileList list = FileListEntries();
  const std::size_t before = list.size();
  batch::AddDroppedPaths(list, names, edtExt->text().toStdString());
  AppendAdded(list, before);
}

void TfrmMain::btnReferClick() {
  OpenDialog1->setDirectory(DialogFolder());
  if (OpenDialog1->exec() != QDialog::Accepted) return;
  batch::FileList list = FileListEntries();
  const std::size_t before = list.size();
  for (const QString& file : OpenDialog1->selectedFiles())
    batch::AddIfNew(list, QFile::encodeName(file).toStdString());
  AppendAdded(list, before);
}

void TfrmMain::FormShow() {
  batch::FileList list = FileListEntries();
  const std::size_t before = list.size();
  batch::AddCommandLinePaths(list, args_);
  AppendAdded(list, before);
}

void TfrmMain::lstFileKeyDown(int key, Qt::KeyboardModifiers modifiers) {
  (void)modifiers;  // Delete works with any of Shift, Ctrl and Alt held.
  if (key != Qt::Key_Delete) return;
  // From the end, so that the indices still to be tested stay valid.
  for (int i = lstFile->count() - 1; i >= 0; --i) {
    if (lstFile->item(i)->isSelected()) lstFile->DeleteItem(i);
  }
}

void TfrmMain::btnTopClick() {
  const bool to_top = btnTop->text() == QStringLiteral("最前面");
  const bool visible = isVisible();
  // Changing a window flag hides the window; show it again where it was.
  setWindowFlag(Qt::WindowStaysOnTopHint, to_top);
  if (visible) show();
  btnTop->setText(to_top ? QStringLiteral("戻す") : QStringLiteral("最前面"));
}

void TfrmMain::btnEndClick() { close(); }

void TfrmMain::Label3MouseEnter() {
  QPalette palette = Label3->palette();
  palette.setColor(QPalette::WindowText, kPureRed);
  Label3->setPalette(palette);
}

void TfrmMain::Label3MouseLeave() {
  QPalette palette = Label3->palette();
  palette.setColor(QPalette::WindowText, kPureBlue);
  Label3->setPalette(palette);
}

void TfrmMain::Label3Click() { QDesktopServices::openUrl(QUrl(Label3->text())); }

void TfrmMain::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (shown_once_) return;
  shown_once_ = true;
  RunHandler([this] { FormShow(); });
}

void TfrmMain::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void TfrmMain::dragMoveEvent(QDragMoveEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void TfrmMain::dropEvent(QDropEvent* event) {
  std::vector<std::string> names;
  for (const QUrl& url : event->mimeData()->urls()) {
    if (url.isLocalFile()) names.push_back(LocalPathBytes(url));
  }
  event->acceptProposedAction();
  RunHandler([this, &names] { WMDropFiles(names); });
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* event) {
  if (watched == lstFile && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    RunHandler([this, key] { lstFileKeyDown(key->key(), key->modifiers()); });
  } else if (watched == Label3) {
    switch (event->type()) {
      case QEvent::Enter:
        Label3MouseEnter();
        break;
      case QEvent::Leave:
        Label3MouseLeave();
        break;
      case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
            Label3->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint())) {
          RunHandler([this] { Label3Click(); });
        }
        break;
      default:
        break;
    }
  }
  // The list goes on to handle its keys as usual.
  return QWidget::eventFilter(watched, event);
}

batch::ReplaceOptions TfrmMain::ReplaceInputs() const {
  batch::ReplaceOptions options;
  options.search = lbledtBefore->text().toStdString();
  options.replacement = lbledtAfter->text().toStdString();
  options.use_regexp = chkRegExp->isChecked();
  options.backup = chkBackup->isChecked();
  options.backup_ext = lbledtBackup->text().toStdString();
  return options;
}

batch::RenameOptions TfrmMain::RenameInputs() const {
  batch::RenameOptions options;
  options.rename_file = chkFilename->isChecked();
  options.prefix = lbledtFilename->text().toStdString();
  options.change_extension = chkExtension->isChecked();
  options.extension = lbledtExtension->text().toStdString();
  return options;
}

batch::TimeOptions TfrmMain::TimeInputs() const {
  batch::TimeOptions options;
  if (chkCreatetime->isChecked()) options.created = Moment(DTCreateDate, DTCreateTime);
  if (chkModifytime->isChecked()) options.modified = Moment(DTModifyDate, DTModifyTime);
  if (chkAccesstime->isChecked()) options.accessed = Moment(DTAccessDate, DTAccessTime);
  return options;
}

QWidget* TfrmMain::FocusTarget(batch::ValidationFailure failure) const {
  using batch::ValidationFailure;
  switch (failure) {
    case ValidationFailure::kNoSearchText:
      return lbledtBefore;
    case ValidationFailure::kNoBackupExtension:
      return lbledtBackup;
    case ValidationFailure::kNothingToChange:
      return chkFilename;
    case ValidationFailure::kNoFileName:
      return lbledtFilename;
    case ValidationFailure::kNoNewExtension:
      return lbledtExtension;
    case ValidationFailure::kNoTimeChecked:
      // The creation-time row cannot take the focus where it is disabled; the next row can.
      return chkCreatetime->isEnabled() ? chkCreatetime : chkModifytime;
    default:
      return btnRefer;
  }
}

void TfrmMain::ValidateInput(int kind) {
  const batch::FileList list = FileListEntries();
  batch::ValidationFailure failure = batch::ValidationFailure::kNone;
  switch (static_cast<batch::OperationKind>(kind)) {
    case batch::OperationKind::kReplace:
      failure = batch::CheckReplaceInput(list, ReplaceInputs());
      break;
    case batch::OperationKind::kRename:
      failure = batch::CheckRenameInput(list, RenameInputs());
      break;
    case batch::OperationKind::kTimeStamps:
      failure = batch::CheckTimeInput(list, TimeInputs());
      break;
    case batch::OperationKind::kWipe:
      failure = batch::CheckWipeInput(list);
      break;
  }
  if (failure == batch::ValidationFailure::kNone) return;
  ShowMessage(QString::fromUtf8(batch::ValidationMessage(failure)), QString::fromUtf8(msg::kAppTitle),
              MessageButtons::kOk, MessageIcon::kNone);
  FocusTarget(failure)->setFocus();
  throw EAbort();
}

void TfrmMain::ShowSummary(const std::string& summary) {
  ShowMessage(QString::fromStdString(summary), QString::fromUtf8(msg::kAppTitle), MessageButtons::kOk,
              MessageIcon::kNone);
}

void TfrmMain::btnReplaceClick() {
  ValidateInput(static_cast<int>(batch::OperationKind::kReplace));
  batch::ReplaceReport report;
  {
    const ButtonGuard guard(btnReplace);
    batch::ReplaceOptions options = ReplaceInputs();
    // What is typed becomes code page 932 here, at the window's edge; a character it cannot hold ends the
    // click before any file is touched.
    options.search = platform::Utf8ToCp932(options.search);
    options.replacement = platform::Utf8ToCp932(options.replacement);
    batch::UndoRecorder undo(batch::UndoOperation::kReplace);
    options.undo = &undo;
    const KeepUndoRecord keep_undo(undo);
    WithFileList([&](batch::FileList& list) { report = batch::ReplaceText(list, options, AWKStr); });
  }
  ShowSummary(report.summary);
}

void TfrmMain::btnChangeClick() {
  ValidateInput(static_cast<int>(batch::OperationKind::kRename));
  batch::RenameReport report;
  {
    const ButtonGuard guard(btnChange);
    // Prefix and extension become parts of file names, which stay UTF-8.
    batch::RenameOptions options = RenameInputs();
    batch::UndoRecorder undo(batch::UndoOperation::kRename);
    options.undo = &undo;
    const KeepUndoRecord keep_undo(undo);
    WithFileList([&](batch::FileList& list) { report = batch::RenameFiles(list, options); });
  }
  ShowSummary(report.summary);
}

void TfrmMain::btnTimeClick() {
  ValidateInput(static_cast<int>(batch::OperationKind::kTimeStamps));
  batch::RunReport report;
  {
    const ButtonGuard guard(btnTime);
    batch::TimeOptions options = TimeInputs();
    batch::UndoRecorder undo(batch::UndoOperation::kTimeStamps);
    options.undo = &undo;
    const KeepUndoRecord keep_undo(undo);
    WithFileList([&](batch::FileList& list) { report = batch::SetTimeStamps(list, options); });
  }
  ShowSummary(report.summary);
}

void TfrmMain::btnDeleteClick() {
  ValidateInput(static_cast<int>(batch::OperationKind::kWipe));
  batch::RunReport report;
  {
    const ButtonGuard guard(btnDelete);
    if (ShowMessage(QString::fromUtf8(batch::msg::kConfirmWipe),
                    QString::fromUtf8(batch::msg::kConfirmWipeCaption), MessageButtons::kOkCancel,
                    MessageIcon::kNone) != MessageAnswer::kOk) {
      return;
    }
    WithFileList([&](batch::FileList& list) { report = batch::WipeFiles(list); });
  }
  ShowSummary(report.summary);
}

}  // namespace app
