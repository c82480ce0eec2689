// The program's entry: the single-instance guard, then the application and its one window.
#include <QApplication>
#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "app/app_icon.h"
#include "app/main_window.h"
#include "app/messages.h"
#include "app/qt_translations.h"
#include "platform/single_instance.h"
#include "zorvan/version.h"

int main(int argc, char* argv[]) {
  // A lone --help or --version is answered on the terminal: no display is needed and a running copy does
  // not stand in the way. Beside other arguments it is a path like they are.
  const std::string_view lone = argc == 2 ? std::string_view(argv[1]) : std::string_view();
  if (lone == "--help") {
    std::cout << app::msg::kProgramHelp << std::flush;
    return std::cout ? 0 : 1;
  }
  if (lone == "--version") {
    std::cout << app::msg::kVersionPrefix << zorvan::kVersion << std::endl;
    return std::cout ? 0 : 1;
  }
  // A copy that finds the guard held ends at once and shows nothing; failing to make the guard is no
  // reason not to run.
  if (platform::AcquireSingleInstance() == platform::GuardResult::kHeldElsewhere) return 0;

  QApplication application(argc, argv);
  QApplication::setApplicationName(QString::fromUtf8(app::msg::kAppTitle));
  QApplication::setWindowIcon(app::AppIcon());
  // Lets the desktop match the window with the installed entry (its name and icon in the task bar).
  QGuiApplication::setDesktopFileName(QStringLiteral(ZORVAN_DESKTOP_ID));
  app::InstallQtTranslations(application, QLocale::system().uiLanguages(),
                             QLibraryInfo::path(QLibraryInfo::TranslationsPath));
  QFont font(QStringLiteral("IPAPGothic"));
  font.setPixelSize(12);
  font.setStyleHint(QFont::SansSerif);
  QApplication::setFont(font);

  // Qt has taken its own options out of argv; the rest are paths, kept as the bytes they are.
  std::vector<std::string> args(argv + 1, argv + argc);
  app::TfrmMain frmMain(std::move(args));
  frmMain.show();
  QApplication::exec();
  return 0;
}
