// Qt's own texts: which translation is picked for the user's languages, and the standard buttons and the
// open-file dialog speaking Japanese once the installed translations are loaded.
#include "app/qt_translations.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>

#include "tests/app/window_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

using apptest::WhenShown;
using apptest::WindowTest;
using testsupport::TempDir;
using testsupport::WriteFile;

TEST(QtTranslationFile, PicksTheFirstTranslatedLanguageElseJapanese) {
  TempDir folder;
  for (const char* code : {"de", "en", "ja", "pt", "pt_BR"})
    WriteFile(folder / ("qtbase_" + std::string(code) + ".qm"), "");
  struct Case {
    QStringList ui_languages;
    const char* code;
  };
  const Case cases[] = {
      {{"de-DE", "de"}, "de"},
      {{"ja-JP", "ja"}, "ja"},
      {{"pt-BR"}, "pt_BR"},
      {{"pt-PT"}, "pt"},
      {{"en-US", "en"}, "ja"},     // the English that Qt is written in is no translation
      {{"en-GB", "de-DE"}, "de"},  // the next wanted language then
      {{"sw-KE", "sw"}, "ja"},     // a language without a translation
      {{"C"}, "ja"},
      {{}, "ja"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ui_languages.join(' ').toStdString());
    EXPECT_EQ(app::QtTranslationFile(c.ui_languages, QString::fromStdString(folder.path())).toStdString(),
              folder / ("qtbase_" + std::string(c.code) + ".qm"));
  }

  TempDir without_japanese;
  WriteFile(without_japanese / "qtbase_de.qm", "");
  EXPECT_EQ(app::QtTranslationFile({"fr-FR"}, QString::fromStdString(without_japanese.path())), QString());
  EXPECT_EQ(app::QtTranslationFile({"de-DE"}, QString::fromStdString(without_japanese.path())).toStdString(),
            without_japanese / "qtbase_de.qm");
}

// The window with Qt's installed translations loaded, as the program loads them for an English locale.
class JapaneseDialogsTest : public WindowTest {
 protected:
  void SetUp() override {
    translator_ = app::InstallQtTranslations(*QCoreApplication::instance(), {"en-US", "en"},
                                             QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    ASSERT_NE(translator_, nullptr) << "Qt's translations are not installed (qt6-translations-l10n)";
  }

  void TearDown() override {
    WindowTest::TearDown();
    QCoreApplication::removeTranslator(translator_);
    delete translator_;
    QLocale::setDefault(QLocale::system());
  }

  QTranslator* translator_ = nullptr;
};

TEST_F(JapaneseDialogsTest, StandardButtonsAndTheOpenDialogSpeakJapanese) {
  EXPECT_EQ(QLocale().language(), QLocale::Japanese);
  QMessageBox box(QMessageBox::NoIcon, "Zorvan", "?", QMessageBox::Ok | QMessageBox::Cancel);
  EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), "キャンセル");

  Open();
  auto* dialog = Find<QFileDialog>("OpenDialog1");
  QStringList texts;
  WhenShown(dialog, [&, dialog] {
    auto* buttons = dialog->findChild<QDialogButtonBox*>("buttonBox");
    texts << buttons->button(QDialogButtonBox::Open)->text()
          << buttons->button(QDialogButtonBox::Cancel)->text()
          << dialog->findChild<QLabel*>("lookInLabel")->text()
          << dialog->findChild<QLabel*>("fileNameLabel")->text()
          << dialog->findChild<QLabel*>("fileTypeLabel")->text();
    dialog->reject();
  });
  QTest::mouseClick(Find("btnRefer"), Qt::LeftButton);
  EXPECT_EQ(texts,
            (QStringList{"開く(&O)", "キャンセル", "アドレス:", "ファイル名(&N):", "ファイルの種類:"}));
}

}  // namespace
