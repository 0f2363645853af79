#include "app/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <cstring>

#include "text/Language.h"

namespace velmora {

namespace {

// Texts of Qt 6 that Qt's Chinese catalogue (as Debian 12 ships it) lacks:
// the kinds of entries the file dialog names ("Folder").
class MissingQtTexts : public QTranslator {
  public:
    using QTranslator::QTranslator;

    bool isEmpty() const override { return false; }

    QString translate(const char* context, const char* source, const char* /*disambiguation*/,
                      int /*n*/) const override {
        static constexpr const char* kContext = "QAbstractFileIconProvider";
        static constexpr const char* kTexts[][2] = {
            {"Drive", "驱动器"},  {"File", "文件"},  {"File Folder", "文件夹"},
            {"Folder", "文件夹"}, {"Alias", "替身"}, {"Shortcut", "快捷方式"},
            {"Unknown", "未知"},
        };
        if (context == nullptr || source == nullptr || std::strcmp(context, kContext) != 0)
            return {};
        for (const auto& [english, chinese] : kTexts)
            if (std::strcmp(source, english) == 0) return QString::fromUtf8(chinese);
        return {};
    }
};

}  // namespace

bool InstallQtTranslations() {
    // Loaded once, installed while the language is Chinese.
    static QTranslator* chinese = nullptr;
    static QTranslator* missing = nullptr;
    static bool installed = false;
    if (text::CurrentLanguage() == text::Language::kEnglish) {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        if (installed) {
            QCoreApplication::removeTranslator(missing);
            QCoreApplication::removeTranslator(chinese);
            installed = false;
        }
        return true;
    }
    // Dates, numbers and the names Qt formats by locale follow the default
    // locale, which is the system's unless set.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    if (chinese == nullptr) {
        // "qt_zh_CN" gathers the module catalogues (qtbase_zh_CN and the rest).
        auto* loaded = new QTranslator(QCoreApplication::instance());
        const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
        if (!loaded->load(QStringLiteral("qt_zh_CN"), dir) &&
            !loaded->load(QStringLiteral("qtbase_zh_CN"), dir)) {
            delete loaded;
            return false;
        }
        chinese = loaded;
        missing = new MissingQtTexts(QCoreApplication::instance());
    }
    if (!installed) {
        QCoreApplication::installTranslator(chinese);
        QCoreApplication::installTranslator(missing);
        installed = true;
    }
    return true;
}

}  // namespace velmora
