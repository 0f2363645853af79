// The refusals of "单次写入" and "自动写入", clicked on the real form: each
// text in its kind of box ("Velmora" application box or "错误" form box),
// and the form left as it was.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QProgressBar>
#include <functional>

#include "FormUnderTest.h"
#include "GuiTestApp.h"
#include "LogoFiles.h"
#include "ModalWatch.h"
#include "ScopedEnv.h"
#include "controls/CColorStaticST.h"
#include "controls/NoticeLine.h"
#include "platform/SerialDevice.h"
#include "platform/Thread.h"
#include "procedures/WriteCommands.h"
#include "sim/SimLine.h"
#include "write/FormSeam.h"
#include "write/StatusPanel.h"
#include "write/WriteControl.h"

namespace velmora {
namespace {

class FormRefusalTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test::GuiApp();
        ASSERT_FALSE(com1.Start(dir / "com1", 0));
        form = std::make_unique<test::FormUnderTest>(dir.Path());
        ASSERT_TRUE(form->WaitStarted());
        boxes = std::make_unique<test::ModalWatch>();
    }
    void TearDown() override {
        boxes.reset();
        form.reset();
        WriteThreadHandle.store(nullptr);
        WriteResult.store(kResultNone);
    }

    // The form as it is before any write: nothing of it may change.
    void ExpectUntouched() {
        EXPECT_EQ(form->view->Banner()->text(), QString::fromUtf8(kTextMakerBanner));
        for (const ControlId id : kLegendControls)
            EXPECT_TRUE(form->view->Control(id)->isVisible()) << id;
        for (const ControlId id : {kSingleWriteButton, kAutoWriteButton, kComBox, kPathEdit,
                                   kChooseBitmapButton, kProtocolBox})
            EXPECT_TRUE(form->view->Control(id)->isEnabled()) << id;
        EXPECT_FALSE(form->view->Control(kStopButton)->isEnabled());
        EXPECT_EQ(form->Get<QProgressBar>(kProgressBar)->value(), 0);
        EXPECT_FALSE(AnyWriterRunning());
    }

    test::TempDir dir;
    test::ScopedEnv ports{"VELMORA_PORTS", dir.Path().string()};
    sim::SimLine com1;
    std::unique_ptr<test::FormUnderTest> form;
    std::unique_ptr<test::ModalWatch> boxes;
};

TEST_F(FormRefusalTest, EachRefusalInItsBoxChangingNothing) {
    platform::Thread otherWriter;  // never started: only its handle is in place
    const std::string missing = dir / "缺失.bmp";
    const std::string wide = dir / "wide.bmp";
    const std::string grey = dir / "grey.bmp";
    ASSERT_TRUE(test::SaveLogo(wide, 130, 48));
    ASSERT_TRUE(test::SaveLogo(grey, 128, 48, /*indexed8=*/true));

    auto pickCom1 = [&] { ASSERT_TRUE(form->PickFirstPort()); };
    // The folder typed on the keyboard, the Chinese name committed by the
    // input method, as an operator enters it.
    auto typeMissingPath = [&] {
        auto* edit = form->Get<QLineEdit>(kPathEdit);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, QString::fromStdString(dir.Path().string() + "/"));
        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("缺失.bmp"));
        QApplication::sendEvent(edit, &commit);
        ASSERT_EQ(edit->text().toStdString(), missing);
    };
    auto chooseBitmap = [&](const std::string& path) {
        form->view->SetFileChooser([path] { return QString::fromStdString(path); });
        boxes->Clear();
        // The load reports the picture in a box of its own, then offers to
        // convert it; the watch cancels "转换图片".
        form->Click(kChooseBitmapButton);
        ASSERT_EQ(boxes->All().size(), 2u);
        ASSERT_EQ(boxes->All()[1].objectName, QStringLiteral("convertPicture"));
    };

    struct Refusal {
        const char* name;
        std::function<void()> prepare;  // brings the form to the state refused
        bool writerRunning;
        int button;
        std::string text;
        BoxKind kind;
    };
    const std::string runningText = "写入线程正在运行，请稍候... ...";
    const std::string missingText = "错误: 无法找到当前" + missing + "bmp图像文件!";
    const Refusal refusals[] = {
        {"single, writer running", {}, true, kSingleWriteButton, runningText, BoxKind::Application},
        {"auto, writer running", {}, true, kAutoWriteButton, runningText, BoxKind::Application},
        {"single, port closed", {}, false, kSingleWriteButton, "错误: 串口未打开!", BoxKind::Form},
        {"auto, no COM selected",
         {},
         false,
         kAutoWriteButton,
         "请选择串口！",
         BoxKind::Application},
        {"single, path empty", pickCom1, false, kSingleWriteButton, "错误: 请选择位图文件!",
         BoxKind::Form},
        {"auto, path empty",
         {},
         false,
         kAutoWriteButton,
         "错误: 请选择位图文件!",
         BoxKind::Application},
        {"single, file missing", typeMissingPath, false, kSingleWriteButton, missingText,
         BoxKind::Form},
        {"auto, file missing", {}, false, kAutoWriteButton, missingText, BoxKind::Application},
        {"auto, picture not 128 x 48", [&] { chooseBitmap(wide); }, false, kAutoWriteButton,
         "错误: 当前位图格式错误, 位图格式必须是128*48点阵!", BoxKind::Application},
        {"auto, picture not monochrome", [&] { chooseBitmap(grey); }, false, kAutoWriteButton,
         "错误: 当前位图格式错误, 位图像素必须为单色!", BoxKind::Application},
    };

    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.name);
        if (r.prepare) r.prepare();
        ASSERT_FALSE(HasFatalFailure());
        const std::int32_t resultBefore = WriteResult.load();
        if (r.writerRunning) WriteThreadHandle.store(&otherWriter);
        boxes->Clear();
        form->Click(r.button);
        WriteThreadHandle.store(nullptr);

        ASSERT_EQ(boxes->All().size(), 1u);
        const test::ModalWatch::Seen& box = boxes->All().front();
        EXPECT_EQ(box.text.toStdString(), r.text);
        if (r.kind == BoxKind::Form) {
            EXPECT_EQ(box.title, QStringLiteral("错误"));
            EXPECT_EQ(box.icon, QMessageBox::Critical);
            EXPECT_EQ(box.parent, form->view);
        } else {
            EXPECT_EQ(box.title, QStringLiteral("Velmora"));
            EXPECT_EQ(box.icon, QMessageBox::Warning);
            EXPECT_EQ(box.parent, form->frame.get());
        }
        EXPECT_EQ(WriteResult.load(), resultBefore);
        ExpectUntouched();
    }
}

// A port that another program holds: the form's box keeps its text, and the
// notice line says why, naming the device, until a port opens.
TEST_F(FormRefusalTest, APortThatCannotBeOpenedIsExplainedOnTheNoticeLine) {
    platform::SerialDevice holder;
    ASSERT_TRUE(holder.Open(dir / "com1").ok());
    auto* com = form->Get<QComboBox>(kComBox);
    com->setFocus();
    QTest::keyClick(com, Qt::Key_Down);
    ASSERT_EQ(boxes->All().size(), 1u);
    EXPECT_EQ(boxes->All()[0].text, QStringLiteral("错误: 打开串口失败!"));
    EXPECT_EQ(boxes->All()[0].title, QStringLiteral("错误"));
    NoticeLine* notices = form->view->Notices();
    EXPECT_TRUE(notices->isVisible());
    EXPECT_EQ(notices->text().toStdString(),
              "无法打开 COM1（" + (dir / "com1") + "）：被其他程序占用");

    // Free again: the next opening (another baud rate) clears the line.
    holder.Close();
    auto* baud = form->Get<QComboBox>(kBaudBox);
    baud->setFocus();
    QTest::keyClick(baud, Qt::Key_Down);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return form->view->Form().job.portOpen.load() == 1; }, 20000));
    EXPECT_EQ(boxes->All().size(), 1u);
    EXPECT_TRUE(notices->text().isEmpty());
    EXPECT_FALSE(notices->isVisible());
}

}  // namespace
}  // namespace velmora
