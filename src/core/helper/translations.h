#pragma once

#include <QString>
#include <QStringList>

class QCoreApplication;

// Qt's own texts (file and print dialogs, message boxes, the context menu of text fields) in
// Brazilian Portuguese, from Qt's translation catalogue "qtbase_pt_BR.qm" (or "qt_pt_BR.qm", the
// merged catalogue that the Windows deployment tool writes).
namespace translations {

// Where the catalogue is looked for, in order: a "translations" folder beside the executable
// (where Windows deployment puts it), the executable's own folder, and Qt's translations folder
// (on Debian /usr/share/qt6/translations, from the package qt6-translations-l10n).
[[nodiscard]] QStringList qtTranslationDirs();

// Installs the first catalogue found in `dirs` into the application and answers its folder;
// empty (and a diagnostic line) when there is none, and Qt's texts stay in English.
QString installQtTranslations(QCoreApplication &app, const QStringList &dirs = qtTranslationDirs());

} // namespace translations
