/*
 * Searches a list of folders for Qt's Brazilian Portuguese catalogue and installs the first one
 * that loads. Folders are tried in the given order, with both catalogue names tried in one folder
 * before moving to the next.
 */
#include "core/helper/translations.h"

#include "core/helper/logging.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace translations {

QStringList qtTranslationDirs()
{
    const QString exe = QCoreApplication::applicationDirPath();
    return {QDir(exe).filePath(QStringLiteral("translations")), exe,
            QLibraryInfo::path(QLibraryInfo::TranslationsPath)};
}

QString installQtTranslations(QCoreApplication &app, const QStringList &dirs)
{
    const QLocale portuguese(QLocale::Portuguese, QLocale::Brazil);
    for (const QString &dir : dirs) {
        // With an empty folder name, load would search relative to the current working directory.
        if (dir.isEmpty()) {
            continue;
        }
        // "qtbase" as Qt and Debian ship it; "qt", Qt's catalogues merged into one, as the
        // Windows deployment tool writes it.
        for (const QString &name : {QStringLiteral("qtbase"), QStringLiteral("qt")}) {
            // The unique_ptr deletes a translator that fails to load or install at once, instead
            // of leaving it with its parent until the application ends.
            auto translator = std::make_unique<QTranslator>(&app);
            if (translator->load(portuguese, name, QStringLiteral("_"), dir) &&
                QCoreApplication::installTranslator(translator.get())) {
                translator.release(); // owned by the application
                return dir;
            }
        }
    }
    OLOG(lcApp) << QStringLiteral(
                       "⚠️ [TRADUCAO] catálogo qtbase_pt_BR.qm não encontrado em %1: os diálogos "
                       "do sistema ficam em inglês")
                       .arg(dirs.join(QStringLiteral(", ")));
    return {};
}

} // namespace translations
