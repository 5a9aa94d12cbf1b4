#include "ui/common/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QString>
#include <QTranslator>

namespace ui::common {

bool InstallQtTranslations(QCoreApplication& app) {
    return InstallQtTranslations(app, QLibraryInfo::path(QLibraryInfo::TranslationsPath));
}

bool InstallQtTranslations(QCoreApplication& app, const QString& folder) {
    // The tool is Czech whatever the desktop's language: so are Qt's texts in it.
    auto* translator = new QTranslator(&app); // the application owns it
    if (!translator->load(QStringLiteral("qtbase_cs"), folder)) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

} // namespace ui::common
