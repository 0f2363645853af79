#include "app/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace velmora {

bool InstallQtTranslations() {
    // "qt_zh_CN" gathers the module catalogues (qtbase_zh_CN and the rest).
    static QTranslator* translator = nullptr;
    if (translator != nullptr) return true;
    auto* loaded = new QTranslator(QCoreApplication::instance());
    const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!loaded->load(QStringLiteral("qt_zh_CN"), dir) &&
        !loaded->load(QStringLiteral("qtbase_zh_CN"), dir)) {
        delete loaded;
        return false;
    }
    QCoreApplication::installTranslator(loaded);
    translator = loaded;
    return true;
}

}  // namespace velmora
