// Runs made in the window are recorded for undo, as zorvan-batch's are.
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include "batch/undo.h"
#include "tests/app/window_fixture.h"
#include "tests/support/state_home.h"
#include "tests/support/temp_dir.h"

namespace {

using apptest::Settle;
using apptest::WindowTest;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

// No window test writes its runs' records into the real state folder.
[[maybe_unused]] testing::Environment* const kPrivateStateHome =
    testing::AddGlobalTestEnvironment(new testsupport::PrivateStateHome);

class WindowUndoTest : public WindowTest {
 protected:
  void Click(const char* name) {
    auto* button = Find<QPushButton>(name);
    ShowPageOf(button);
    QTest::mouseClick(button, Qt::LeftButton);
    Settle();
  }
  testsupport::ScopedStateHome home_;
  TempDir dir_;
};

TEST_F(WindowUndoTest, AReplacementAndARenamingInTheWindowCanBeUndone) {
  Open();
  WriteFile(dir_ / "a.txt", "abc\r\n");
  window_->SetFileListEntries({dir_ / "a.txt"});
  Find<QLineEdit>("lbledtBefore")->setText("abc");
  Find<QLineEdit>("lbledtAfter")->setText("xyz");
  Click("btnReplace");
  ASSERT_EQ(ReadFile(dir_ / "a.txt"), "xyz\r\n");
  Find<QCheckBox>("chkFilename")->setChecked(true);
  Find<QLineEdit>("lbledtFilename")->setText("n");
  Click("btnChange");
  ASSERT_EQ(ReadFile(dir_ / "n000.txt"), "xyz\r\n");
  // The summaries are the window's own, with no word about the record.
  ASSERT_EQ(shown_.size(), 2u);
  EXPECT_EQ(shown_[0].text, "置換終了");
  EXPECT_EQ(shown_[1].text, "変更終了");

  const std::vector<batch::UndoRecord> records = batch::ListUndoRecords();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].operation, batch::UndoOperation::kRename);
  EXPECT_EQ(records[1].operation, batch::UndoOperation::kReplace);
  EXPECT_TRUE(batch::UndoRun(std::nullopt).all_done);
  EXPECT_TRUE(batch::UndoRun(records[1].number).all_done);
  EXPECT_EQ(ReadFile(dir_ / "a.txt"), "abc\r\n");
}

}  // namespace
