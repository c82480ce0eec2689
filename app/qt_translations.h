// Qt's own texts (the standard buttons, the open-file dialog, the calendar) in the user's language when Qt
// has a translation for it, and in Japanese, the language of the rest of the window, otherwise. English,
// the language Qt is written in, counts as no translation: a window whose own texts are Japanese gains
// nothing from English buttons.
#pragma once

#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <QTranslator>

namespace app {

// The language in which Qt's own texts are shown when the user's languages offer none.
inline constexpr char kFallbackQtLanguage[] = "ja";

// Returns the path of the file of Qt's translations (qtbase_*.qm in folder) for the first of ui_languages
// (most wanted first, as QLocale::uiLanguages gives them) that has one, trying "pt_BR" before "pt"; the
// Japanese file when none has; an empty string when folder holds neither.
QString QtTranslationFile(const QStringList& ui_languages, const QString& folder);

// Loads the translations that QtTranslationFile picks into application and makes their language the
// default locale, so that dates and month names follow; returns the translator (a child of application),
// or nullptr when none was found and Qt stays English.
QTranslator* InstallQtTranslations(QCoreApplication& application, const QStringList& ui_languages,
                                   const QString& folder);

}  // namespace app
