/*
 * Chooses a qtbase file by looking at what exists on disk, without touching the application, then
 * loads it; the application and the default locale change only after the load has succeeded.
 */
#include "app/qt_translations.h"

#include <QFileInfo>
#include <QLocale>

namespace app {

namespace {

// Returns the path of folder/qtbase_<code>.qm when that file exists, else an empty string.
QString ExistingFile(const QString& folder, const QString& code) {
  const QString path = folder + QStringLiteral("/qtbase_") + code + QStringLiteral(".qm");
  return QFileInfo(path).isFile() ? path : QString();
}

}  // namespace

QString QtTranslationFile(const QStringList& ui_languages, const QString& folder) {
  for (const QString& name : ui_languages) {
    const QLocale locale(name);
    // QLocale turns a name it cannot parse into the C locale, so such names are passed over like
    // English.
    if (locale.language() == QLocale::C || locale.language() == QLocale::English) continue;
    // "pt_BR" names the language and its country; "pt" the language alone.
    const QString full = locale.name();
    // name() joins with an underscore, as the file names do: "de-DE" tries qtbase_de_DE.qm, then
    // qtbase_de.qm.
    for (const QString& code : {full, full.section(QLatin1Char('_'), 0, 0)}) {
      if (QString path = ExistingFile(folder, code); !path.isEmpty()) return path;
    }
  }
  return ExistingFile(folder, QString::fromLatin1(kFallbackQtLanguage));
}

QTranslator* InstallQtTranslations(QCoreApplication& application, const QStringList& ui_languages,
                                   const QString& folder) {
  const QString file = QtTranslationFile(ui_languages, folder);
  if (file.isEmpty()) return nullptr;
  auto* translator = new QTranslator(&application);
  if (!translator->load(file)) {
    delete translator;
    return nullptr;
  }
  QCoreApplication::installTranslator(translator);
  // The language comes from the loaded file, not from ui_languages, so dates match the texts even
  // after the fallback.
  QLocale::setDefault(QLocale(translator->language()));
  return translator;
}

}  // namespace app
