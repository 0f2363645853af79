// The main window's start-up through the real initial update, with config.ini
// in a directory of the test's own and COM3 a pseudo-terminal: the saved
// protocol and port, the parameter boxes, and the saved logo shown or
// reported.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>

#include "FormUnderTest.h"
#include "GuiTestApp.h"
#include "LogoFiles.h"
#include "ModalWatch.h"
#include "ScopedEnv.h"
#include "platform/ComPorts.h"
#include "settings/ConfigFile.h"
#include "sim/SimLine.h"
#include "write/WriteControl.h"

namespace velmora {
namespace {

class FormStartupTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test::GuiApp();
        ASSERT_FALSE(com3.Start(dir / "com3", 0));
        // The background picture beside the "executable", as shipped.
        std::filesystem::copy_file(VELMORA_SOURCE_DIR "/resources/backgrnd.jpg",
                                   dir / "backgrnd.jpg");
        boxes = std::make_unique<test::ModalWatch>();
    }
    void TearDown() override {
        boxes.reset();
        // A rejected logo leaves its code behind for the rest of the process.
        WriteResult.store(kResultNone);
    }

    void Save(const char* section, const char* key, const std::string& value) {
        ASSERT_TRUE(WriteConfigValue(section, key, dir / "config.ini", value));
    }

    test::TempDir dir;
    test::ScopedEnv ports{"VELMORA_PORTS", dir.Path().string()};
    sim::SimLine com3;  // a line with no board on it: the port opens, nothing answers
    std::unique_ptr<test::ModalWatch> boxes;
};

TEST_F(FormStartupTest, SavedProtocolAndPortSetTheParameterBoxes) {
    struct Case {
        const char* name;
        const char* protocol;  // nullptr: no config.ini at all
        const char* comNumber;
        QString protocolText;
        QString baudText;
        bool baudEnabled;
        QString addressText;
        bool addressEnabled;
        QString comText;  // the selected entry; empty: none selected
        bool portOpen;
    } cases[] = {
        {"no config.ini", nullptr, nullptr, "MODBUS", "9600", true, "1", true, "", false},
        {"HART on COM3", "1", "3", "HART", "1200", false, "0", false, "COM3", true},
        {"PROFIBUS PA", "2", "3", "", "19200", false, "126", true, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(dir / "config.ini");
        if (c.protocol != nullptr) {
            Save("COMM_PARAM", "PROTOCOL", c.protocol);
            Save("COMM_PARAM", "COMSTR1", c.comNumber);
        }
        boxes->Clear();
        test::FormUnderTest form(dir.Path());
        ASSERT_TRUE(form.WaitStarted());

        auto* protocol = form.Get<QComboBox>(kProtocolBox);
        EXPECT_EQ(protocol->currentText(), c.protocolText);
        EXPECT_EQ(protocol->count(), 2);
        auto* baud = form.Get<QComboBox>(kBaudBox);
        EXPECT_EQ(baud->currentText(), c.baudText);
        EXPECT_EQ(baud->isEnabled(), c.baudEnabled);
        auto* address = form.Get<QLineEdit>(kAddressEdit);
        EXPECT_EQ(address->text(), c.addressText);
        EXPECT_EQ(address->isEnabled(), c.addressEnabled);
        EXPECT_EQ(form.Get<QComboBox>(kDisplaySwitchBox)->currentText(),
                  QStringLiteral("打开(ON)"));

        // COM3 is listed in every case, selected only where it was opened.
        auto* com = form.Get<QComboBox>(kComBox);
        ASSERT_EQ(com->count(), 1);
        EXPECT_EQ(com->itemText(0), QStringLiteral("COM3"));
        EXPECT_EQ(com->itemData(0).toInt(), 3);
        EXPECT_EQ(com->currentIndex() < 0 ? QString() : com->currentText(), c.comText);
        EXPECT_EQ(form.view->Form().job.portOpen.load(), c.portOpen ? 1 : 0);
        // Seen from outside: an open port is held exclusively.
        EXPECT_EQ(platform::ProbeComPort(3).ok(), !c.portOpen);

        EXPECT_TRUE(form.view->Control(kSingleWriteButton)->isEnabled());
        EXPECT_FALSE(form.view->Control(kStopButton)->isEnabled());
        // No saved logo: no preview, but the background picture in its band.
        EXPECT_FALSE(form.view->Control(kLogoPreview)->isVisible());
        auto* background = form.Get<QLabel>(kBackgroundPicture);
        EXPECT_EQ(background->size(), QSize(384, 192));
        EXPECT_EQ(background->pixmap().size(), QSize(384, 192));
        EXPECT_TRUE(boxes->All().empty()) << boxes->All().front().text.toStdString();
    }
}

TEST_F(FormStartupTest, TheComListIsUpToDateEachTimeItOpens) {
    // COM3 saved and opened for MODBUS; COM4 there at start-up only, COM5
    // plugged in afterwards.
    Save("COMM_PARAM", "PROTOCOL", "0");
    Save("COMM_PARAM", "COMSTR1", "3");
    sim::SimLine com4, com5;
    ASSERT_FALSE(com4.Start(dir / "com4", 0));
    test::FormUnderTest form(dir.Path());
    ASSERT_TRUE(form.WaitStarted());
    auto* com = form.Get<QComboBox>(kComBox);
    auto entries = [com] {
        QStringList texts;
        for (int i = 0; i < com->count(); ++i)
            texts << com->itemText(i);
        return texts;
    };
    ASSERT_EQ(entries(), (QStringList{"COM3", "COM4"}));
    ASSERT_EQ(form.view->Form().job.portOpen.load(), 1);

    com4.LoseAdapter();
    ASSERT_FALSE(com5.Start(dir / "com5", 0));
    for (const Qt::Key key : {Qt::Key_F4, Qt::Key_F4}) {  // opened twice: nothing doubles
        com->setFocus();
        QTest::keyClick(com, key);
        ASSERT_TRUE(QTest::qWaitFor([com] { return com->view()->isVisible(); }, 5000));
        QTest::keyClick(com->view(), Qt::Key_Escape);
        ASSERT_TRUE(QTest::qWaitFor([com] { return !com->view()->isVisible(); }, 5000));
        EXPECT_EQ(entries(), (QStringList{"COM3", "COM5"}));
        // The open port stays selected and open, still held by the tool.
        EXPECT_EQ(com->currentText(), QStringLiteral("COM3"));
        EXPECT_EQ(com->itemData(1).toInt(), 5);
        EXPECT_EQ(com->itemData(1, Qt::ToolTipRole).toString().toStdString(), dir / "com5");
        EXPECT_EQ(form.view->Form().job.portOpen.load(), 1);
        EXPECT_TRUE(form.modbusPort.IsOpen());
        EXPECT_FALSE(platform::ProbeComPort(3).ok());
    }
    EXPECT_TRUE(boxes->All().empty());
}

TEST_F(FormStartupTest, SavedValidLogoIsPreviewedThreeTimesMagnified) {
    const std::string logo = dir / "标志.bmp";
    ASSERT_TRUE(test::SaveLogo(logo));
    Save("BMP_FILE", "PATH", logo);
    test::FormUnderTest form(dir.Path());
    ASSERT_TRUE(form.WaitStarted());

    EXPECT_EQ(form.Get<QLineEdit>(kPathEdit)->text().toStdString(), logo);
    auto* preview = form.Get<QLabel>(kLogoPreview);
    EXPECT_TRUE(preview->isVisible());
    EXPECT_EQ(preview->size(), QSize(379, 144));
    const QImage shown = preview->pixmap().toImage();
    ASSERT_EQ(shown.size(), QSize(379, 144));
    // The black dot at column 1, row 0 covers 3 x 3 pixels from x = 3.
    for (const auto& [x, y, black] :
         {std::tuple{3, 0, true}, {5, 2, true}, {2, 0, false}, {6, 0, false}, {3, 3, false}})
        EXPECT_EQ(QColor(shown.pixel(x, y)) == QColor(Qt::black), black) << x << "," << y;
    // Loaded for writing too: that dot is bit 0 of column 1's first byte.
    EXPECT_EQ(form.view->Form().job.logo[1], 0x01);
    EXPECT_EQ(form.view->Form().job.logo[0], 0x00);
    EXPECT_TRUE(boxes->All().empty());
}

TEST_F(FormStartupTest, SavedLogoOfTheWrongSizeIsReportedAndNotShown) {
    const std::string logo = dir / "wide.bmp";
    ASSERT_TRUE(test::SaveLogo(logo, 130, 48));
    Save("BMP_FILE", "PATH", logo);
    test::FormUnderTest form(dir.Path());
    ASSERT_TRUE(form.WaitStarted());

    ASSERT_EQ(boxes->All().size(), 1u);
    const test::ModalWatch::Seen& box = boxes->All().front();
    EXPECT_EQ(box.title, QStringLiteral("错误"));
    EXPECT_EQ(box.icon, QMessageBox::Critical);
    EXPECT_EQ(box.text,
              QStringLiteral("错误: 当前位图格式错误, 位图格式必须是128*48点阵!\n请重新选择位图!"));
    EXPECT_EQ(box.parent, form.view);  // a form box
    // The window is not up yet: the box comes up in the middle of the screen.
    const QPoint middle = form.frame->screen()->availableGeometry().center();
    EXPECT_LE((box.geometry.center() - middle).manhattanLength(), 8)
        << box.geometry.center().x() << "," << box.geometry.center().y();
    EXPECT_FALSE(form.view->Control(kLogoPreview)->isVisible());
    // The path stays for the operator to see; the automatic write will refuse it.
    EXPECT_EQ(form.Get<QLineEdit>(kPathEdit)->text().toStdString(), logo);
    EXPECT_EQ(WriteResult.load(), kResultWrongSize);
}

}  // namespace
}  // namespace velmora
