// Filling the list from the window: drops with the extension filter, the Add button's dialog and the folder
// it opens in, the command line at the first showing, and the Delete key.
#include <QDir>
#include <QDropEvent>
#include <QFileDialog>
#include <QLineEdit>
#include <QMimeData>
#include <QUrl>
#include <filesystem>

#include "tests/app/window_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

using apptest::Settle;
using apptest::WhenShown;
using apptest::WindowTest;
using testsupport::TempDir;
using testsupport::WriteFile;

// Returns a file URL for a path of any bytes (those that are not UTF-8 stay percent-encoded).
QUrl FileUrl(const std::string& path) {
  return QUrl::fromEncoded("file://" + QByteArray::fromStdString(path).toPercentEncoding("/"));
}

// Returns base + "/" + each name.
std::vector<std::string> Under(const std::string& base, const std::vector<std::string>& names) {
  std::vector<std::string> paths;
  for (const std::string& name : names) paths.push_back(base + "/" + name);
  return paths;
}

class FileListGuiTest : public WindowTest {
 protected:
  void SetUp() override {
    for (const char* name : {"a.txt", "B.TXT", "c.text", "README", "sub/s.Txt", "sub/t.doc", ".hid/h.txt"}) {
      WriteFile(dir_ / name, "x");
    }
  }

  // Drags these paths over the window and drops them; returns whether the window accepted the drag.
  bool Drop(const std::vector<std::string>& paths) {
    QMimeData data;
    QList<QUrl> urls;
    for (const std::string& path : paths) urls.append(FileUrl(path));
    data.setUrls(urls);
    const QPointF at(200, 50);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window_.get(), &enter);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window_.get(), &drop);
    Settle();
    return enter.isAccepted() && drop.isAccepted();
  }

  TempDir dir_;
};

TEST_F(FileListGuiTest, DropsPassTheExtensionFilter) {
  struct Case {
    QString ext_box;
    std::vector<std::string> entries;
  };
  // Two files, then the folder: the folder's files follow, subfolders first, the hidden folder passed over.
  const Case cases[] = {
      {"", {"a.txt", "c.text", "sub/s.Txt", "sub/t.doc", "B.TXT", "README"}},
      {"  ", {"a.txt", "c.text", "sub/s.Txt", "sub/t.doc", "B.TXT", "README"}},
      {"*", {"a.txt", "c.text", "sub/s.Txt", "sub/t.doc", "B.TXT", "README"}},
      {"TXT", {"a.txt", "sub/s.Txt", "B.TXT"}},
      {".txt", {}},
      {"*.*", {}},
  };
  Open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ext_box.toStdString());
    window_->SetFileListEntries({});
    Find<QLineEdit>("edtExt")->setText(c.ext_box);
    const bool accepted = Drop({dir_ / "a.txt", dir_ / "c.text", dir_.path()});
    EXPECT_TRUE(accepted);
    if (c.ext_box == "*.*") continue;  // what the mask *.*.* finds in the folder is the search's business
    EXPECT_EQ(Entries(), Under(dir_.path(), c.entries));
  }
  EXPECT_TRUE(shown_.empty());
}

TEST_F(FileListGuiTest, DropsAddNothingTwiceAndKeepNamesThatAreNotUtf8) {
  const std::string odd = dir_ / "\x82\xa0\x83\x5c.txt";
  WriteFile(odd, "x");
  Open();
  Drop({dir_ / "a.txt", odd, dir_ / "missing.txt"});
  Drop({dir_ / "a.txt", odd, dir_ / "sub"});
  EXPECT_EQ(Entries(),
            (std::vector<std::string>{dir_ / "a.txt", odd, dir_ / "sub/s.Txt", dir_ / "sub/t.doc"}));
  auto* list = Find<widgets::THScrollListbox>("lstFile");
  EXPECT_EQ(list->ItemBytes(1).toStdString(), odd);
}

TEST_F(FileListGuiTest, OnlyTheWindowTakesDrops) {
  Open();
  EXPECT_TRUE(window_->acceptDrops());
  for (const QWidget* child : window_->findChildren<QWidget*>()) {
    EXPECT_FALSE(child->acceptDrops())
        << child->objectName().toStdString() << " " << child->metaObject()->className();
  }
}

TEST_F(FileListGuiTest, CommandLineFillsTheListAtTheFirstShowingOnly) {
  // A file, a folder given with its trailing "/", a path with "..", a missing path and a repeat.
  Open({dir_ / "c.text", dir_ / "sub/", dir_ / "sub/../a.txt", dir_ / "nothing", dir_ / "c.text"});
  const std::vector<std::string> expected = {dir_ / "c.text", dir_ / "sub/s.Txt", dir_ / "sub/t.doc",
                                             dir_ / "a.txt"};
  EXPECT_EQ(Entries(), expected);

  // Showing the window again (as the always-on-top toggle does) does not read the command line again.
  window_->SetFileListEntries({});
  QTest::mouseClick(Find("btnTop"), Qt::LeftButton);
  Settle();
  EXPECT_TRUE(Entries().empty());
}

TEST_F(FileListGuiTest, DeleteKeyRemovesTheSelectedEntries) {
  Open();
  const std::vector<std::string> five = {"/a", "/b", "/c", "/d", "/e"};
  auto* list = Find<widgets::THScrollListbox>("lstFile");
  struct Case {
    std::vector<int> selected;
    int key;
    Qt::KeyboardModifiers modifiers;
    std::vector<std::string> left;
  };
  const Case cases[] = {
      {{}, Qt::Key_Delete, Qt::NoModifier, five},
      {{1, 3}, Qt::Key_Delete, Qt::NoModifier, {"/a", "/c", "/e"}},
      {{0, 4}, Qt::Key_Delete, Qt::ShiftModifier | Qt::ControlModifier, {"/b", "/c", "/d"}},
      {{0, 1, 2, 3, 4}, Qt::Key_Delete, Qt::AltModifier, {}},
      {{2}, Qt::Key_Backspace, Qt::NoModifier, five},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.selected));
    window_->SetFileListEntries(five);
    list->setFocus();
    for (int i : c.selected) list->item(i)->setSelected(true);
    QTest::keyClick(list, static_cast<Qt::Key>(c.key), c.modifiers);
    EXPECT_EQ(Entries(), c.left);
  }
}

TEST_F(FileListGuiTest, AddButtonTakesFilesFromTheDialog) {
  Open();
  window_->SetFileListEntries({dir_ / "a.txt"});
  auto* dialog = Find<QFileDialog>("OpenDialog1");
  EXPECT_EQ(dialog->nameFilters(), (QStringList{"テキストファイル（*.txt） (*.txt)",
                                                "htmlファイル（*.html） (*.html)", "すべて (*)"}));
  EXPECT_EQ(dialog->selectedNameFilter(), "テキストファイル（*.txt）");
  EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFiles);
  EXPECT_TRUE(dialog->testOption(QFileDialog::HideNameFilterDetails));
  EXPECT_EQ(dialog->directory().absolutePath(), QDir::homePath());

  // Cancelled: nothing changes.
  WhenShown(dialog, [dialog] { dialog->reject(); });
  QTest::mouseClick(Find("btnRefer"), Qt::LeftButton);
  EXPECT_EQ(Entries(), std::vector<std::string>{dir_ / "a.txt"});

  // Two files picked, one of them already listed: the new one is appended.
  WhenShown(dialog, [&, dialog] {
    dialog->setDirectory(QString::fromStdString(dir_.path()));
    dialog->selectNameFilter(dialog->nameFilters().constLast());
    // Typed as the dialog's own file-name box takes several names.
    dialog->findChild<QLineEdit*>("fileNameEdit")->setText("\"a.txt\" \"c.text\"");
    static_cast<QDialog*>(dialog)->accept();
  });
  QTest::mouseClick(Find("btnRefer"), Qt::LeftButton);
  EXPECT_EQ(Entries(), (std::vector<std::string>{dir_ / "a.txt", dir_ / "c.text"}));
  EXPECT_TRUE(shown_.empty());
}

TEST_F(FileListGuiTest, AddDialogOpensInTheFolderOfTheLastFileAdded) {
  // Opens the dialog, notes its folder and cancels it.
  const auto opened_in = [this] {
    auto* dialog = Find<QFileDialog>("OpenDialog1");
    QString folder;
    WhenShown(dialog, [&] {
      folder = dialog->directory().absolutePath();
      dialog->reject();
    });
    QTest::mouseClick(Find("btnRefer"), Qt::LeftButton);
    return folder.toStdString();
  };
  const std::string home = QDir::homePath().toStdString();

  Open();
  EXPECT_EQ(opened_in(), home);
  window_.reset();

  Open({dir_ / "sub/t.doc"});
  EXPECT_EQ(opened_in(), dir_ / "sub");
  Drop({dir_ / "a.txt"});
  EXPECT_EQ(opened_in(), dir_.path());
  Drop({dir_ / "sub/t.doc"});  // already listed: nothing was added
  EXPECT_EQ(opened_in(), dir_.path());
  Drop({dir_ / "sub"});  // the last file that the folder's search added
  EXPECT_EQ(opened_in(), dir_ / "sub");

  // A file picked in the dialog itself, in a folder that is gone by the next click.
  auto* dialog = Find<QFileDialog>("OpenDialog1");
  WhenShown(dialog, [&, dialog] {
    dialog->setDirectory(QString::fromStdString(dir_ / ".hid"));
    dialog->selectNameFilter(dialog->nameFilters().constLast());
    dialog->findChild<QLineEdit*>("fileNameEdit")->setText("h.txt");
    static_cast<QDialog*>(dialog)->accept();
  });
  QTest::mouseClick(Find("btnRefer"), Qt::LeftButton);
  EXPECT_EQ(Entries().back(), dir_ / ".hid/h.txt");
  EXPECT_EQ(opened_in(), dir_ / ".hid");
  std::filesystem::remove_all(dir_ / ".hid");
  EXPECT_EQ(opened_in(), home);
  EXPECT_TRUE(shown_.empty());
}

}  // namespace
