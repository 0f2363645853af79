/*
 * Drives the write and stop commands, the control switching, the banner and the failure text
 * against a form that records what is done to it, then compares the record. A test usually starts
 * from a state in which the commands pass, spoils or changes one condition, runs a command and
 * reads the log. Most command tests choose PROFIBUS PA, so that the command is seen without a
 * board procedure behind it. The result code, run flag and writer handle are shared beyond one
 * test, so the fixture resets the first two and stops writers at the end.
 */
#include "procedures/WriteCommands.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "BmpBuilder.h"
#include "RecordingFormSeam.h"
#include "ScopedEnv.h"
#include "hart/tagHartComm.h"
#include "modbus/CAsyncSerialPort.h"
#include "platform/Clock.h"
#include "write/StatusPanel.h"
#include "write/WriteControl.h"

using namespace velmora;
using velmora::test::RecordingFormSeam;
using velmora::test::TempDir;

namespace {

class WriteCommandsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // These two outlive the fixture, so a value left by one test would otherwise reach the
        // next.
        WriteResult = kResultNone;
        RunFlag = 0;
        ASSERT_TRUE(test::WriteBytes(bmpPath, test::BuildBmp(test::MonoRecipe(Diagonal))));
        // Added once here because MakeReady, which selects this entry by its data value 3, runs
        // many times within one test.
        ui.ComboAdd(kComBox, "COM3", 3);
    }
    // Runs before the members are destroyed, even when an ASSERT ended the test early, so a worker
    // is stopped while the form it uses still exists.
    void TearDown() override { StopWritersForDestroy(form); }

    // Lets the commands pass every check.
    void MakeReady() {
        // Protocol, displaySwitch and WriteResult are not touched, so a test that sets them keeps
        // its choice across calls. The log is cleared last, which keeps this preparation out of
        // what the test reads.
        form.job.portOpen = 1;
        ui.ComboSelectByData(kComBox, 3);
        ui.SetText(kPathEdit, bmpPath);
        ui.ClearLog();
    }

    static bool Diagonal(int x, int y) { return x == y; }
    // Differs from the accepted picture in bit depth alone, so a refusal can't come from its size.
    static test::BmpRecipe EightBits() {
        test::BmpRecipe recipe = test::MonoRecipe(Diagonal);
        recipe.bitsPerPixel = 8;
        return recipe;
    }
    // Names, in the path edit, a file made from recipe.
    void NameFile(const test::BmpRecipe& recipe) {
        // A name of its own leaves logo.bmp intact for the next MakeReady.
        const std::string path = dir / "other.bmp";
        ASSERT_TRUE(test::WriteBytes(path, test::BuildBmp(recipe)));
        ui.SetText(kPathEdit, path);
    }

    TempDir dir;
    std::string bmpPath = dir / "logo.bmp";
    RecordingFormSeam ui;
    modbus::CAsyncSerialPort modbus;
    hart::tagHartComm hart;
    // Members are built in declaration order, so form must stay below the three objects it is made
    // from.
    FormState form{ui, modbus, hart};
};

}  // namespace

TEST_F(WriteCommandsTest, EachRefusalShowsItsTextInItsBoxAndChangesNothing) {
    const std::string missing = dir / "gone.bmp";
    const std::string missingText = "错误: 无法找到当前" + missing + "bmp图像文件!";
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::string single;  // empty: the single write goes ahead
        std::string automatic;
    };
    // The two commands don't check the same things: a closed port refuses only the single write, a
    // missing COM selection only the automatic one.
    const std::vector<Case> cases = {
        {"port closed", [&] { form.job.portOpen = 0; }, "Form 错误: 串口未打开!", ""},
        {"no COM selected", [&] { ui.ComboClearSelection(kComBox); }, "",
         "Application 请选择串口！"},
        {"path empty", [&] { ui.SetText(kPathEdit, ""); }, "Form 错误: 请选择位图文件!",
         "Application 错误: 请选择位图文件!"},
        {"file missing", [&] { ui.SetText(kPathEdit, missing); }, "Form " + missingText,
         "Application " + missingText},
        // The file the path edit names is checked again before either write.
        {"wrong size", [&] { NameFile(test::MonoRecipe(Diagonal, 64, 48)); },
         "Form 错误: 当前位图格式错误, 位图格式必须是128*48点阵!\n请重新选择位图!",
         "Application 错误: 当前位图格式错误, 位图格式必须是128*48点阵!"},
        {"not monochrome", [&] { NameFile(EightBits()); },
         "Form 错误: 当前位图格式错误, 位图像素必须为单色!\n请重新选择位图!",
         "Application 错误: 当前位图格式错误, 位图像素必须为单色!"},
        {"not a bitmap",
         [&] {
             const std::string garbage = dir / "garbage.bmp";
             // The text starts with BM, so a check of those two letters alone would let it
             // through.
             std::ofstream(garbage) << "BM and nothing a bitmap holds";
             ui.SetText(kPathEdit, garbage);
         },
         "Form 错误: 请确认位图文件是否正确!", "Application 错误: 请确认位图文件是否正确!"},
        // A code of an earlier check does not refuse a file that now passes.
        {"earlier wrong size", [&] { WriteResult = kResultWrongSize; }, "", ""},
    };
    // PROFIBUS PA runs no procedure, so a command that is not refused ends at once.
    form.job.protocol = kProtocolProfibusPa;
    for (const Case& c : cases) {
        for (const bool automatic : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (automatic ? " (auto)" : " (single)"));
            // The order matters: the good state is restored, the result code cleared, and only
            // then is one condition spoiled. The last case sets WriteResult itself, which a later
            // reset would undo. The log is cleared again because arranging also goes through the
            // recorded form.
            MakeReady();
            WriteResult = kResultNone;
            c.arrange();
            ui.ClearLog();
            automatic ? AutoWriteCommand(form) : SingleWriteCommand(form);
            // Ends a started writer before the log is read and before the next pass, which would
            // be refused if a writer were still running.
            StopWritersForDestroy(form);
            const std::string& expected = automatic ? c.automatic : c.single;
            if (expected.empty()) {
                EXPECT_TRUE(ui.Lines("message").empty());
                continue;
            }
            // Being the first entry, the message came before any recorded change to the form.
            EXPECT_EQ(ui.Log().front(), "message " + expected);
            EXPECT_EQ(ui.Lines("visible").size(), 0u) << "a refusal hides no legend";
        }
    }
}

TEST_F(WriteCommandsTest, AWriterThatIsRunningRefusesBothCommands) {
    MakeReady();
    form.job.protocol = kProtocolProfibusPa;
    // Never given any work: the commands refuse because the handle is not null. The handle must be
    // cleared again before this local goes away and before TearDown looks for writers to stop.
    platform::Thread fake;
    WriteThreadHandle = &fake;
    SingleWriteCommand(form);
    AutoWriteCommand(form);
    WriteThreadHandle = nullptr;
    EXPECT_EQ(ui.Log(), (std::vector<std::string>{
                            "message Application 写入线程正在运行，请稍候... ...",
                            "message Application 写入线程正在运行，请稍候... ...",
                        }));
}

TEST_F(WriteCommandsTest, WithTheSwitchOffNoPictureIsNeededAndTheRangeIsTwo) {
    MakeReady();
    form.job.protocol = kProtocolProfibusPa;
    form.job.displaySwitch = 0;
    // An empty path would refuse the write with the switch on; here it must pass. The same command
    // with displaySwitch left at its initial value gives range 13 in the next test.
    ui.SetText(kPathEdit, "");
    SingleWriteCommand(form);
    StopWritersForDestroy(form);
    EXPECT_TRUE(ui.Lines("message").empty());
    EXPECT_EQ(ui.Count("range 2"), 1);
}

TEST_F(WriteCommandsTest, ProfibusSingleWriteOnlyPreparesAndGivesTheControlsBack) {
    MakeReady();
    form.job.protocol = kProtocolProfibusPa;
    SingleWriteCommand(form);
    StopWritersForDestroy(form);
    // Taken after the writer was stopped, so the entries it made are included.
    const auto log = ui.Log();
    // The legend goes first, then the worker: controls off, range, reset, controls on.
    ASSERT_GE(log.size(), 8u);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(log[i], "visible " + std::to_string(kLegendControls[i]) + " 0");
    EXPECT_EQ(ui.Count("range 13"), 1);
    EXPECT_TRUE(ui.Lines("banner").empty());
    EXPECT_TRUE(ui.Enabled(kSingleWriteButton));
    EXPECT_FALSE(ui.Enabled(kBaudBox));  // PROFIBUS PA keeps the baud box disabled
    EXPECT_TRUE(ui.Enabled(kAddressEdit));
    EXPECT_FALSE(ui.Enabled(kStopButton));
}

TEST_F(WriteCommandsTest, ProfibusAutomaticWriteWaitsForStopWhichGivesTheControlsBack) {
    MakeReady();
    form.job.protocol = kProtocolProfibusPa;
    AutoWriteCommand(form);
    // No writer is left once the command returns, yet the controls stay in their running state.
    // StopCommand therefore has to give them back itself, as no worker will do it.
    EXPECT_EQ(WriteThreadHandle.load(), nullptr);
    EXPECT_EQ(ui.Banner(), BannerState::Idle);
    EXPECT_EQ(ui.BannerText(), "准备写入... ...");
    EXPECT_FALSE(ui.Enabled(kSingleWriteButton));
    EXPECT_TRUE(ui.Enabled(kStopButton));
    StopCommand(form);
    EXPECT_TRUE(ui.Enabled(kSingleWriteButton));
    EXPECT_FALSE(ui.Enabled(kStopButton));
}

TEST_F(WriteCommandsTest, EnableControlsKeepsThePerProtocolExceptions) {
    struct Case {
        ProtocolKind protocol;
        bool baud;
        bool address;
    };
    // The value 7 stands for none of the three protocols and gets both controls enabled, just as
    // MODBUS does.
    for (const Case c : {Case{kProtocolModbus, true, true}, Case{kProtocolHart, false, false},
                         Case{kProtocolProfibusPa, false, true}, Case{7, true, true}}) {
        SCOPED_TRACE(c.protocol);
        form.job.protocol = c.protocol;
        // Stop is switched on by hand before each call, so its state afterwards shows what the
        // call did: enabling the others turns it off, disabling them leaves it on.
        ui.SetEnabled(kStopButton, true);
        EnableControls(form, true);
        EXPECT_EQ(ui.Enabled(kBaudBox), c.baud);
        EXPECT_EQ(ui.Enabled(kAddressEdit), c.address);
        EXPECT_TRUE(ui.Enabled(kComBox));
        EXPECT_FALSE(ui.Enabled(kStopButton));
        ui.SetEnabled(kStopButton, true);
        EnableControls(form, false);
        EXPECT_FALSE(ui.Enabled(kComBox));
        EXPECT_FALSE(ui.Enabled(kBaudBox));
        EXPECT_TRUE(ui.Enabled(kStopButton)) << "disabling leaves 停止 alone";
    }
}

TEST_F(WriteCommandsTest, StatusOperationsColourTheBannerAndCountFromOne) {
    ShowIdle(form, kSlot, kTextInsertBoard);
    EXPECT_TRUE(ui.Enabled(kStopButton));
    ShowFailed(form, kSlot, kTextFailed);
    EXPECT_EQ(ui.Banner(), BannerState::Failed);
    CountSuccess(form);
    CountSuccess(form);
    // Two successes give 2, so the first counted as 1 and the failure shown before them added
    // nothing.
    EXPECT_EQ(ui.Text(kCounter), "2");
    EXPECT_EQ(BannerColour(BannerState::Succeeded), 0x5AB400u);
    EXPECT_EQ(BannerColour(BannerState::Writing), 0x80FFFFu);
}

TEST(FailurePromptText, NamesTheProtocolAndThePort) {
    EXPECT_EQ(FailurePromptText(kProtocolModbus, 3, false),
              "单次写入失败！\n\n通讯协议：MODBUS\n当前COM：COM3\n请检查仪表类型和串口设置！");
    EXPECT_EQ(FailurePromptText(kProtocolHart, 12, false),
              "单次写入失败！\n\n通讯协议：HART\n当前COM：COM12\n请检查仪表类型和串口设置！");
    EXPECT_EQ(FailurePromptText(kProtocolProfibusPa, 1, false),
              "单次写入失败！\n\n通讯协议：PROFIBUS PA\n当前COM：COM1\n请检查仪表类型和串口设置！");
    // A protocol value outside the known three, here 9, falls back to the MODBUS name instead of
    // leaving the line blank. Only that word is checked, not the whole text.
    EXPECT_EQ(FailurePromptText(9, 255, false).find("MODBUS") != std::string::npos, true);
    // A board of an automatic run was no single write.
    EXPECT_EQ(FailurePromptText(kProtocolHart, 12, true),
              "写入失败！\n\n通讯协议：HART\n当前COM：COM12\n请检查仪表类型和串口设置！");
}
