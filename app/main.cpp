// The program's entry: the single-instance guard, then the application and its one window.
#include <QApplication>
#include <QFont>
#include <string>
#include <vector>

#include "app/app_icon.h"
#include "app/main_window.h"
#include "app/messages.h"
#include "platform/single_instance.h"

int main(int argc, char* argv[]) {
  // A copy that finds the guard held ends at once and shows nothing; failing to make the guard is no
  // reason not to run.
  if (platform::AcquireSingleInstance() == platform::GuardResult::kHeldElsewhere) return 0;

  QApplication application(argc, argv);
  QApplication::setApplicationName(QString::fromUtf8(app::msg::kAppTitle));
  QApplication::setWindowIcon(app::AppIcon());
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
