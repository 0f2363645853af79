// The form as it looks and reads under any desktop: Qt's own texts in
// Simplified Chinese, the same picture in a dark theme, the logo preview of
// every bitmap that loads, and the file dialog opening where the logo is.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <filesystem>
#include <fstream>

#include "BmpBuilder.h"
#include "DarkPalette.h"
#include "GuiTestApp.h"
#include "ScopedEnv.h"
#include "app/QtTranslations.h"
#include "form/CTolvaneView.h"
#include "hart/tagHartComm.h"
#include "modbus/CAsyncSerialPort.h"

namespace velmora {
namespace {

using test::BmpHeaderKind;
using test::BmpRecipe;

class FormLookTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test::GuiApp();
        StartView();
    }
    // A new form on the test's folder, shown once its start-up has finished.
    void StartView() {
        view = std::make_unique<CTolvaneView>(modbusPort, hartPort);
        view->Form().moduleDir = dir.Path().string() + "/";
        view->Form().configPath = dir / "config.ini";
        view->OnInitialUpdate();
        view->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->StartupFinished(); }, 20000));
    }
    void TearDown() override { view.reset(); }

    // Picks the file with "选择位图" as the operator would.
    void Choose(const std::string& path) {
        view->SetFileChooser([path] { return QString::fromStdString(path); });
        QTest::mouseClick(view->Control(kChooseBitmapButton), Qt::LeftButton);
    }

    test::TempDir dir;
    test::ScopedEnv ports{"VELMORA_PORTS", dir.Path().string()};
    modbus::CAsyncSerialPort modbusPort;
    hart::tagHartComm hartPort;
    std::unique_ptr<CTolvaneView> view;
};

// This executable runs in the C locale, as a bench PC set up without one
// (LANG=C.UTF-8, LC_ALL=C): Qt would speak English and write dates in the
// English way. The tool speaks Chinese all the same.
const bool kCLocale = [] {
    qputenv("LC_ALL", "C");
    qputenv("LANG", "C.UTF-8");
    return true;
}();

TEST(QtTexts, MessageBoxesAndTheFileDialogReadInChinese) {
    test::GuiApp();
    ASSERT_TRUE(InstallQtTranslations()) << "qt6-translations-l10n not installed";
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Velmora"), QStringLiteral("x"),
                    QMessageBox::Ok);
    EXPECT_EQ(box.button(QMessageBox::Ok)->text(), QStringLiteral("确定"));

    QFileDialog dialog(nullptr, QString(), QString(), QStringLiteral("*.bmp"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    auto* buttons = dialog.findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr);
    EXPECT_TRUE(buttons->button(QDialogButtonBox::Open)->text().contains(QStringLiteral("打开")))
        << buttons->button(QDialogButtonBox::Open)->text().toStdString();
    EXPECT_TRUE(buttons->button(QDialogButtonBox::Cancel)->text().contains(QStringLiteral("取消")));
}

// The dialog of "选择位图" as it comes up: Qt's own, titled, its buttons,
// columns, kinds and dates in Chinese.
TEST_F(FormLookTest, TheFileDialogOfTheFormReadsChinese) {
    ASSERT_TRUE(kCLocale);
    ASSERT_EQ(QLocale::system().language(), QLocale::C);
    ASSERT_TRUE(InstallQtTranslations());
    view.reset();  // a form made after the locale is set, as the tool's is
    ASSERT_NO_FATAL_FAILURE(StartView());
    std::filesystem::create_directory(dir / "标志");
    std::ofstream(dir / "logo.bmp") << "BM";  // a file, listed after the folder
    static_cast<QLineEdit*>(view->Control(kPathEdit))
        ->setText(QString::fromStdString(dir / "logo.bmp"));

    QStringList seen;
    QTimer watch;
    watch.setInterval(10);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr) return;
        auto* files = dialog->findChild<QTreeView*>();
        if (files == nullptr) return;
        QModelIndex folder, file;
        for (int row = 0; row < files->model()->rowCount(files->rootIndex()); ++row) {
            const QModelIndex entry = files->model()->index(row, 0, files->rootIndex());
            if (entry.data().toString() == QStringLiteral("标志")) folder = entry;
            if (entry.data().toString() == QStringLiteral("logo.bmp")) file = entry;
        }
        if (!folder.isValid() || !file.isValid()) return;  // the list still filling
        seen << dialog->windowTitle();
        for (int column = 0; column < 4; ++column)
            seen << files->model()->headerData(column, Qt::Horizontal).toString();
        seen << folder.siblingAtColumn(2).data().toString();
        seen << folder.siblingAtColumn(3).data().toString();
        seen << file.siblingAtColumn(1).data().toString();
        EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
        EXPECT_EQ(dialog->nameFilters(),
                  (QStringList{"位图 (*.bmp)",
                               "图片 (*.png *.jpg *.jpeg *.gif *.svg *.webp *.tif *.tiff)"}));
        dialog->reject();
    });
    watch.start();
    QTest::mouseClick(view->Control(kChooseBitmapButton), Qt::LeftButton);
    ASSERT_EQ(seen.size(), 8) << seen.join(u'|').toStdString();
    EXPECT_EQ(seen.mid(0, 6),
              (QStringList{"选择位图", "名称", "体积", "类型", "修改日期", "文件夹"}))
        << seen.join(u'|').toStdString();
    // The date as Chinese writes it: the year first, with "年" or a
    // Chinese-ordered numeric form, never English month names.
    const QString date = seen[6];
    EXPECT_TRUE(date.startsWith(QString::number(QDate::currentDate().year())) ||
                date.contains(u'年'))
        << date.toStdString();
    // A size in Chinese units, not "bytes".
    EXPECT_FALSE(seen[7].contains(QStringLiteral("byte"))) << seen[7].toStdString();
}

TEST_F(FormLookTest, TheFileDialogOpensInTheFolderOfTheCurrentLogo) {
    const std::filesystem::path folder = dir.Path() / "标志";
    std::filesystem::create_directory(folder);
    static_cast<QLineEdit*>(view->Control(kPathEdit))
        ->setText(QString::fromStdString((folder / "logo.bmp").string()));
    QString opened;
    QTimer watch;
    watch.setInterval(10);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            opened = dialog->directory().absolutePath();
            dialog->reject();
        }
    });
    watch.start();
    QTest::mouseClick(view->Control(kChooseBitmapButton), Qt::LeftButton);
    EXPECT_EQ(opened.toStdString(), folder.string());
}

TEST_F(FormLookTest, ADarkThemeLeavesTheFormAsItIs) {
    const QImage light = view->grab().toImage();
    const QPalette before = QApplication::palette();
    QApplication::setPalette(test::DarkPalette());
    // The form that is up when the theme changes, and one that starts under it.
    const QImage switched = view->grab().toImage();
    view.reset();
    ASSERT_NO_FATAL_FAILURE(StartView());
    const QImage started = view->grab().toImage();
    QApplication::setPalette(before);
    EXPECT_EQ(light, switched);
    EXPECT_EQ(light, started);
}

TEST_F(FormLookTest, EveryLogoThatLoadsIsPreviewedInItsOwnColours) {
    // A dot at (5, 2) and the bottom-right corner, on a table of navy for
    // index 0 and yellow for index 1.
    BmpRecipe recipe =
        test::MonoRecipe([](int x, int y) { return (x == 5 && y == 2) || (x == 127 && y == 47); });
    recipe.palette = {0x000080, 0xFFFF00};
    for (const BmpHeaderKind header :
         {BmpHeaderKind::kCore, BmpHeaderKind::kInfo, BmpHeaderKind::kV2, BmpHeaderKind::kV3,
          BmpHeaderKind::kV4, BmpHeaderKind::kV5}) {
        SCOPED_TRACE(static_cast<int>(header));
        recipe.header = header;
        const std::string path = dir / ("logo" + std::to_string(static_cast<int>(header)) + ".bmp");
        ASSERT_TRUE(test::WriteBytes(path, test::BuildBmp(recipe)));
        static_cast<QLabel*>(view->Control(kLogoPreview))->setPixmap(QPixmap());
        Choose(path);
        auto* preview = static_cast<QLabel*>(view->Control(kLogoPreview));
        ASSERT_TRUE(preview->isVisible());
        const QImage shown = preview->pixmap().toImage();
        ASSERT_EQ(shown.size(), QSize(379, 144));
        // Magnified: each dot three pixels high and two or three wide.
        for (const auto& [x, y, colour] : {std::tuple{5, 2, 0x000080u},
                                           {127, 47, 0x000080u},
                                           {6, 2, 0xFFFF00u},
                                           {0, 0, 0xFFFF00u}}) {
            const int middle = (2 * x + 1) * 379 / 256;
            for (const QPoint at : {QPoint(middle, 3 * y), QPoint(middle, 3 * y + 2)})
                EXPECT_EQ(shown.pixel(at) & 0xFFFFFFu, colour) << x << "," << y;
        }
    }
}

}  // namespace
}  // namespace velmora
