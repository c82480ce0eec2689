// The operation buttons: the input check with its message and focus, the button's state during a run, the
// question before overwrite-and-delete (Enter in it cancels), one run of each operation, and the general
// error report.
#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimeEdit>
#include <QTimer>
#include <filesystem>

#include "platform/codepage.h"
#include "platform/file_time.h"
#include "regex/regex.h"
#include "tests/app/window_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using apptest::Settle;
using apptest::Shown;
using apptest::WindowTest;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

// Drives the real main window through its operation buttons on two small files in a temporary
// folder, then compares the recorded boxes, the focus, the file bytes and the list entries. A test
// fills the list with SetFileListEntries and sets controls by object name before Click presses the
// button. Unless a test removes the message seam, boxes land in shown_ and are answered from
// answers_, or with OK once that queue is empty. on_message_ runs while a box counts as open, so a
// test can look at a button in the middle of a run.
class OperationsTest : public WindowTest {
 public:
  void SetUp() override {
    Open();
    // Bare LF and no final line end, so a file that a replacement run has rewritten differs in its
    // bytes even where nothing matched.
    WriteFile(dir_ / "a.txt", "abc\nabc");
    WriteFile(dir_ / "b.doc", "zzz");
  }

  // Clicks the named button on its page and lets Qt settle.
  void Click(const char* name) {
    auto* button = Find<QPushButton>(name);
    // The button may sit on a tab page at the back, where it is hidden; its page has to come to
    // the front before a mouse click can reach it.
    ShowPageOf(button);
    QTest::mouseClick(button, Qt::LeftButton);
    Settle();
  }

  // Sets the text of the named edit box.
  void Type(const char* name, const QString& text) { Find<QLineEdit>(name)->setText(text); }
  // Ticks or clears the named check box.
  void Tick(const char* name, bool on = true) { Find<QCheckBox>(name)->setChecked(on); }

  // Expects exactly one box: the general error report for message.
  void ExpectErrorReport(const std::string& message) {
    // Guards the shown_[0] accesses below. A failed ASSERT leaves this helper but not the calling
    // test.
    ASSERT_EQ(shown_.size(), 1u);
    // Both sides use ErrorReportText here; the ErrorReport test below pins what that function does
    // to the text.
    EXPECT_EQ(shown_[0].text, app::TfrmMain::ErrorReportText(message));
    EXPECT_EQ(shown_[0].caption, "Zorvan");
    EXPECT_EQ(shown_[0].buttons, app::MessageButtons::kOk);
    EXPECT_EQ(shown_[0].icon, app::MessageIcon::kStop);
  }

  TempDir dir_;
};

TEST_F(OperationsTest, FailedInputCheckShowsItsMessageAndMovesTheFocus) {
  // button and focus are object names. setup gets the fixture as a parameter, so the table's
  // lambdas need no capture.
  struct Case {
    const char* button;
    bool with_file;
    std::function<void(OperationsTest&)> setup;
    const char* message;
    const char* focus;
  };
  const auto none = [](OperationsTest&) {};
  // The rows also fix the order of the checks: an empty list is reported before missing text, and
  // an empty search text before an empty backup extension.
  const Case cases[] = {
      {"btnReplace", false, none, "ファイルが登録されていません", "btnRefer"},
      {"btnChange", false, none, "ファイルが登録されていません", "btnRefer"},
      {"btnTime", false, none, "ファイルが登録されていません", "btnRefer"},
      {"btnDelete", false, none, "ファイルが登録されていません", "btnRefer"},
      {"btnReplace", true, none, "検索文字列が入力されていません", "lbledtBefore"},
      {"btnReplace", true,
       [](OperationsTest& t) {
         // A single blank counts as search text, so the check goes on to the backup extension,
         // where blanks and a tab count as empty.
         t.Type("lbledtBefore", " ");
         t.Type("lbledtBackup", " \t ");
       },
       "拡張子が入力されていません", "lbledtBackup"},
      {"btnChange", true,
       [](OperationsTest& t) {
         // Both texts are filled but neither box is ticked: text alone selects nothing to rename.
         t.Type("lbledtFilename", "p");
         t.Type("lbledtExtension", "e");
       },
       "何もチェックされていません", "chkFilename"},
      {"btnChange", true,
       [](OperationsTest& t) {
         t.Tick("chkFilename");
         t.Type("lbledtFilename", "  ");
       },
       "ファイル名が入力されていません", "lbledtFilename"},
      {"btnChange", true,
       [](OperationsTest& t) {
         t.Tick("chkFilename");
         // This is a full-width space, which counts as a name, unlike the two ordinary blanks in
         // the case before. The check therefore reaches the extension, left empty by the reset in
         // the loop.
         t.Type("lbledtFilename", "　");
         t.Tick("chkExtension");
       },
       "拡張子が入力されていません", "lbledtExtension"},
      // The creation-time row is disabled here, so the focus goes to the next row.
      {"btnTime", true, none, "何もチェックされていません", "chkModifytime"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.button) + " -> " + c.focus);
    // The cases share one window, so what an earlier case typed or ticked must be undone first.
    // "bak" keeps the backup check quiet in the rows that are about something else.
    Type("lbledtBefore", "");
    Type("lbledtBackup", "bak");
    Type("lbledtFilename", "");
    Type("lbledtExtension", "");
    Tick("chkFilename", false);
    Tick("chkExtension", false);
    c.setup(*this);
    const std::vector<std::string> list =
        c.with_file ? std::vector<std::string>{dir_ / "a.txt"} : std::vector<std::string>{};
    window_->SetFileListEntries(list);
    shown_.clear();
    Click(c.button);
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].text, QString::fromUtf8(c.message));
    EXPECT_EQ(shown_[0].caption, "Zorvan");
    EXPECT_EQ(shown_[0].buttons, app::MessageButtons::kOk);
    EXPECT_EQ(shown_[0].icon, app::MessageIcon::kNone);
    // focusWidget() returns null when no widget has the focus, so this must come before the
    // dereference.
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), c.focus);
    EXPECT_TRUE(Find(c.button)->isEnabled());
    EXPECT_EQ(Entries(), list);
    EXPECT_EQ(ReadFile(dir_ / "a.txt"), "abc\nabc");
  }
}

TEST_F(OperationsTest, ReplaceRunsOverTheListAndShowsTheSummaryWithTheButtonEnabled) {
  const std::string missing = dir_ / "missing.txt";
  window_->SetFileListEntries({dir_ / "a.txt", missing, dir_ / "b.doc"});
  Type("lbledtBefore", "abc");
  Type("lbledtAfter", "日本");
  bool enabled_at_summary = false;
  // Starting from false, the flag also fails the test if no box appears at all.
  on_message_ = [&](const Shown&) { enabled_at_summary = Find("btnReplace")->isEnabled(); };
  Click("btnReplace");

  // The typed replacement reaches the file as code page 932 bytes.
  EXPECT_EQ(ReadFile(dir_ / "a.txt"), "\x93\xfa\x96\x7b\r\n\x93\xfa\x96\x7b\r\n");
  EXPECT_EQ(ReadFile(dir_ / "a.txt.bak"), "abc\nabc");
  // No match here, yet the file is rewritten with a line end and stays in the list.
  EXPECT_EQ(ReadFile(dir_ / "b.doc"), "zzz\r\n");
  EXPECT_EQ(Entries(), (std::vector<std::string>{dir_ / "a.txt", dir_ / "b.doc"}));
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0].text.toStdString(), "置換終了\r\n\r\n" + missing +
                                              "\r\n以上のファイルは見つからないか読み取り専用のため、\r\n"
                                              "リストから削除しました。");
  EXPECT_EQ(shown_[0].caption, "Zorvan");
  EXPECT_EQ(shown_[0].icon, app::MessageIcon::kNone);
  EXPECT_TRUE(enabled_at_summary);
}

TEST_F(OperationsTest, TextThatCodePage932CannotHoldIsReportedBeforeAnyFileIsTouched) {
  window_->SetFileListEntries({dir_ / "a.txt"});
  Type("lbledtBefore", "abc");
  Type("lbledtAfter", "\U0001F600");
  std::string message;
  try {
    // The same conversion is made to fail here to obtain the expected message, so the test holds
    // no copy of its wording. An empty message afterwards means that nothing was thrown.
    platform::Utf8ToCp932("\U0001F600");
  } catch (const platform::ECodePageError& error) {
    message = error.what();
  }
  ASSERT_FALSE(message.empty());
  Click("btnReplace");
  ExpectErrorReport(message);
  EXPECT_EQ(ReadFile(dir_ / "a.txt"), "abc\nabc");
  EXPECT_FALSE(fs::exists(dir_ / "a.txt.bak"));
  EXPECT_TRUE(Find("btnReplace")->isEnabled());
  EXPECT_EQ(Entries(), std::vector<std::string>{dir_ / "a.txt"});
}

TEST_F(OperationsTest, PatternErrorEndsTheRunWithTheCompilersMessage) {
  window_->SetFileListEntries({dir_ / "a.txt", dir_ / "b.doc"});
  Tick("chkRegExp");
  Tick("chkBackup", false);
  Type("lbledtBefore", "[abc");
  std::string message;
  try {
    regex::TAWKStr awk;
    // The expected text comes from the regex engine itself, given the same unclosed bracket.
    awk.SetRegExp("[abc");
  } catch (const regex::ERegExpParser& error) {
    message = error.what();
  }
  ASSERT_FALSE(message.empty());
  Click("btnReplace");
  ExpectErrorReport(message);
  EXPECT_EQ(ReadFile(dir_ / "a.txt"), "abc\nabc");
  // Even the line end that a finished run would add to this file is absent, so the run ended
  // before writing it.
  EXPECT_EQ(ReadFile(dir_ / "b.doc"), "zzz");
  EXPECT_TRUE(Find("btnReplace")->isEnabled());
  EXPECT_EQ(Entries(), (std::vector<std::string>{dir_ / "a.txt", dir_ / "b.doc"}));
}

TEST_F(OperationsTest, RegularExpressionModeUsesTheWindowsComponent) {
  WriteFile(dir_ / "c.txt", "abc\r\na\r\nc");
  window_->SetFileListEntries({dir_ / "c.txt"});
  Tick("chkRegExp");
  Type("lbledtBefore", "a.c");
  // The edit receives a backslash and an n as two characters, and & stands for the match. "abc"
  // becomes "<abc>" plus a break, and the line's own end follows, hence two CR LF in a row. "a"
  // and "c" stand on separate lines and do not match.
  Type("lbledtAfter", "<&>\\n");
  Click("btnReplace");
  // "." never matches a line end; "\n" in the template becomes a line break written as CR LF.
  EXPECT_EQ(ReadFile(dir_ / "c.txt"), "<abc>\r\n\r\na\r\nc\r\n");
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0].text, "置換終了");
}

TEST_F(OperationsTest, RenameGivesNumberedNamesAndShowsThemInTheList) {
  window_->SetFileListEntries({dir_ / "a.txt", dir_ / "b.doc"});
  Tick("chkFilename");
  Type("lbledtFilename", "img");
  Click("btnChange");
  // Numbers start at 000 and follow the list order; each file keeps its extension because
  // chkExtension is not ticked.
  EXPECT_EQ(ReadFile(dir_ / "img000.txt"), "abc\nabc");
  EXPECT_EQ(ReadFile(dir_ / "img001.doc"), "zzz");
  EXPECT_FALSE(fs::exists(dir_ / "a.txt"));
  EXPECT_EQ(Entries(), (std::vector<std::string>{dir_ / "img000.txt", dir_ / "img001.doc"}));
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0].text, "変更終了");
  EXPECT_TRUE(Find("btnChange")->isEnabled());
}

TEST_F(OperationsTest, TimeStampsTakeTheDateOfOnePickerAndTheTimeOfTheOther) {
  window_->SetFileListEntries({dir_ / "a.txt"});
  Tick("chkModifytime");
  Find<QDateEdit>("DTModifyDate")->setDate(QDate(2001, 2, 3));
  Find<QTimeEdit>("DTModifyTime")->setTime(QTime(12, 34, 56));
  // Taken before the click to show that the access time stays as it was. The file is not read
  // between the two snapshots, since reading can itself update that time.
  const auto before = platform::GetFileTimes(dir_ / "a.txt");
  ASSERT_TRUE(before.has_value());
  Click("btnTime");
  const auto after = platform::GetFileTimes(dir_ / "a.txt");
  ASSERT_TRUE(after.has_value());
  // The pickers hold local time, so the expected value is converted to UTC.
  EXPECT_EQ(after->modified_ns, platform::LocalToUtcNanoseconds({2001, 2, 3, 12, 34, 56, 0}));
  EXPECT_EQ(after->accessed_ns, before->accessed_ns);
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0].text, "更新終了");
  EXPECT_EQ(Entries(), std::vector<std::string>{dir_ / "a.txt"});
}

TEST_F(OperationsTest, DeleteAsksFirstAndCancelChangesNothing) {
  window_->SetFileListEntries({dir_ / "a.txt", dir_ / "b.doc"});
  std::vector<bool> enabled;
  on_message_ = [&](const Shown&) { enabled.push_back(Find("btnDelete")->isEnabled()); };
  // One answer for one box: the second click finds the queue empty and its question gets OK.
  answers_ = {app::MessageAnswer::kCancel};
  Click("btnDelete");
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0].text, "本当に消しますよ？");
  EXPECT_EQ(shown_[0].caption, "一括削除");
  EXPECT_EQ(shown_[0].buttons, app::MessageButtons::kOkCancel);
  EXPECT_EQ(shown_[0].icon, app::MessageIcon::kNone);
  EXPECT_EQ(enabled, std::vector<bool>{false});
  EXPECT_TRUE(Find("btnDelete")->isEnabled());
  EXPECT_EQ(ReadFile(dir_ / "a.txt"), "abc\nabc");
  EXPECT_EQ(Entries(), (std::vector<std::string>{dir_ / "a.txt", dir_ / "b.doc"}));

  Click("btnDelete");
  // shown_ still holds the cancelled question, so the second click adds the boxes at index 1
  // (question) and 2 (summary).
  ASSERT_EQ(shown_.size(), 3u);
  EXPECT_EQ(shown_[2].text, "削除終了");
  EXPECT_EQ(shown_[2].caption, "Zorvan");
  EXPECT_EQ(enabled, (std::vector<bool>{false, false, true}));
  EXPECT_FALSE(fs::exists(dir_ / "a.txt"));
  EXPECT_FALSE(fs::exists(dir_ / "b.doc"));
  EXPECT_TRUE(Entries().empty());
}

TEST_F(OperationsTest, EnterInTheRealDeleteQuestionCancels) {
  window_->SetFileListEntries({dir_ / "a.txt"});
  // An empty seam makes the window open real message boxes instead of recording them.
  window_->SetMessageSeam({});
  // Every real box that opens: its text and whether Cancel is its default; each is answered with Enter.
  std::vector<std::pair<QString, bool>> boxes;
  QTimer answer;
  // Click does not return while the box's modal loop runs, so the box has to be answered from a
  // timer that fires inside that loop.
  QObject::connect(&answer, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr || !box->isVisible()) return;
    boxes.emplace_back(box->text(), box->defaultButton() == box->button(QMessageBox::Cancel));
    QTest::keyClick(box, Qt::Key_Return);
  });
  answer.start(10);
  Click("btnDelete");
  answer.stop();
  // Exactly one box: had Enter confirmed the deletion, a summary would have followed as a second
  // entry.
  EXPECT_EQ(boxes, (std::vector<std::pair<QString, bool>>{{"本当に消しますよ？", true}}));
  EXPECT_EQ(ReadFile(dir_ / "a.txt"), "abc\nabc");
  EXPECT_EQ(Entries(), std::vector<std::string>{dir_ / "a.txt"});
  EXPECT_TRUE(Find("btnDelete")->isEnabled());
}

TEST(ErrorReport, AppendsADotAfterACharacterThatSortsAfterIt) {
  // The dot is 0x2E. "!" (0x21) and "-" (0x2D) sort before it and get none, "/" (0x2F) sorts after
  // it and gets one, and a final dot is not doubled. The Japanese and 0xFF cases would fail if
  // bytes were compared as signed, where they are negative.
  const std::pair<std::string, std::string> cases[] = {
      {"abc", "abc."}, {"abc.", "abc."},  {"a-", "a-"},
      {"a!", "a!"},    {"a/", "a/."},     {"開けません", "開けません."},
      {"", ""},        {"\xff", "\xff."},
  };
  for (const auto& [message, shown] : cases) {
    SCOPED_TRACE(message);
    EXPECT_EQ(app::TfrmMain::ErrorReportText(message), QString::fromStdString(shown));
  }
}

TEST_F(OperationsTest, SilentAbortShowsNothingAndOtherFailuresAreReported) {
  // RunHandler has to catch both exceptions itself; one that escaped would fail the test.
  window_->RunHandler([] { throw app::EAbort(); });
  EXPECT_TRUE(shown_.empty());
  window_->RunHandler([] { throw std::runtime_error("ファイル /x は開けません"); });
  ExpectErrorReport("ファイル /x は開けません");
  // Spelled out in full, so the added dot is checked without the help of ErrorReportText.
  EXPECT_EQ(shown_[0].text, "ファイル /x は開けません.");
}

}  // namespace
