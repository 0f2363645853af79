// The communication parameters of the main form over real pseudo-terminals:
// the start-up steps in the window's order for each saved setting, and the
// handlers of the protocol, COM, baud, address and display-switch controls.
#include "procedures/CommParams.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "BoardBench.h"
#include "LoadedMachine.h"
#include "settings/ConfigFile.h"

using namespace velmora;
using velmora::test::BoardBench;
using velmora::test::StartUpLikeTheWindow;

namespace {

// Returns the number stored with the selected entry, not its position: with COM3 as the sole
// entry, the position is 0 and the result 3. No selection, a negative position, gives nullopt.
std::optional<int> Selected(const BoardBench& bench, ControlId box) {
    const auto combo = bench.ui.ComboState(box);
    if (combo.selected < 0) return std::nullopt;
    return combo.entries[static_cast<std::size_t>(combo.selected)].second;
}

// Reads the value back from the file, so a check on it covers what was stored and not what the
// form holds in memory.
std::string Saved(const BoardBench& bench, const char* key) {
    return ReadConfigValue("COMM_PARAM", key, bench.form.configPath);
}

// Reads in binary so that two snapshots compare byte for byte. A file that does not exist yields
// an empty string, which the address test relies on.
std::string FileText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// A bench whose line (COM3) carries a MODBUS board, brought up from the
// given config.ini values (nullptr: no config.ini at all).
class CommParams : public ::testing::Test {
  protected:
    // The values have to be in the file before the start-up steps run, because those take the
    // protocol and port from it. Each argument that is nullptr leaves its key unwritten.
    void StartWith(const char* protocol, const char* port) {
        ASSERT_TRUE(bench.Start());
        if (protocol) WriteConfigValue("COMM_PARAM", "PROTOCOL", bench.form.configPath, protocol);
        if (port) WriteConfigValue("COMM_PARAM", "COMSTR1", bench.form.configPath, port);
        StartUpLikeTheWindow(bench.form);
    }

    // The simulated board speaks MODBUS, yet tests open the HART port on this line as well:
    // opening needs the device, not an answer from the board.
    BoardBench bench{BoardBench::kModbus};
};

}  // namespace

TEST(CommParamsStartUp, EachSavedSettingBringsUpItsControlsAndPort) {
    struct Case {
        const char* name;
        const char* protocol;  // "PROTOCOL", nullptr: no config.ini
        const char* port;      // "COMSTR1"
        // Empty when the protocol box shows no selection. The number in force is listed separately
        // because it can differ: a saved 7 selects nothing in the box but still ends up in the
        // job.
        std::optional<int> protocolShown;
        int protocolInForce;
        int baud;
        bool baudEnabled;
        const char* address;
        bool addressEnabled;
        std::optional<int> comShown;
        bool modbusOpen;
        bool hartOpen;
    };
    // Some rows show the fallbacks. A saved 7 gets the MODBUS defaults, 9600 baud and address 1,
    // and opens the MODBUS port. "MOC3" leads to COM3 just as "3" does. PROFIBUS PA opens neither
    // port and leaves the COM box unselected even though COM3 is present. A saved port 5 that is
    // not there also leaves the box unselected, with no message shown.
    const std::vector<Case> cases = {
        {"no config.ini", nullptr, nullptr, 0, 0, 9600, true, "1", true, {}, false, false},
        {"MODBUS on COM3", "0", "3", 0, 0, 9600, true, "1", true, 3, true, false},
        {"HART on COM3", "1", "3", 1, 1, 1200, false, "0", false, 3, false, true},
        {"HART on a port saved as MOC3", "1", "MOC3", 1, 1, 1200, false, "0", false, 3, false,
         true},
        {"PROFIBUS PA", "2", "3", {}, 2, 19200, false, "126", true, {}, false, false},
        {"unknown protocol number", "7", "3", {}, 7, 9600, true, "1", true, 3, true, false},
        {"MODBUS, saved port not present", "0", "5", 0, 0, 9600, true, "1", true, {}, false, false},
        {"HART, saved port not present", "1", "5", 1, 1, 1200, false, "0", false, {}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new bench for each row, so that no config file, open port or control state carries
        // over from the row before.
        BoardBench bench(BoardBench::kModbus);
        ASSERT_TRUE(bench.Start());
        // The port is written under the same check, since the row without a protocol has no port
        // either.
        if (c.protocol) {
            WriteConfigValue("COMM_PARAM", "PROTOCOL", bench.form.configPath, c.protocol);
            WriteConfigValue("COMM_PARAM", "COMSTR1", bench.form.configPath, c.port);
        }
        StartUpLikeTheWindow(bench.form);

        EXPECT_EQ(Selected(bench, kProtocolBox), c.protocolShown);
        EXPECT_EQ(bench.form.job.protocol, c.protocolInForce);
        EXPECT_EQ(bench.form.previousProtocol, c.protocolInForce);
        EXPECT_EQ(Selected(bench, kBaudBox), c.baud);
        EXPECT_EQ(bench.ui.Enabled(kBaudBox), c.baudEnabled);
        EXPECT_EQ(bench.ui.Text(kAddressEdit), c.address);
        EXPECT_EQ(bench.ui.Enabled(kAddressEdit), c.addressEnabled);
        EXPECT_EQ(bench.form.job.address, 1) << "the address field waits for the edit";
        EXPECT_EQ(Selected(bench, kDisplaySwitchBox), 1);
        EXPECT_EQ(bench.ui.Text(kDisplaySwitchBox), "打开(ON)");
        EXPECT_EQ(bench.form.job.displaySwitch, 1);

        const auto com = bench.ui.ComboState(kComBox);
        // The list holds the port that is present, whatever was saved: a saved 5 is not added to
        // it.
        ASSERT_EQ(com.entries.size(), 1u);
        EXPECT_EQ(com.entries[0], (std::pair<std::string, int>{"COM3", 3}));
        EXPECT_EQ(Selected(bench, kComBox), c.comShown);
        EXPECT_EQ(bench.modbusPort.IsOpen(), c.modbusOpen);
        EXPECT_EQ(bench.hartPort.IsOpen(), c.hartOpen);
        // One flag serves both ports, so it is 1 when either of them is open.
        EXPECT_EQ(bench.form.job.portOpen.load(), c.modbusOpen || c.hartOpen ? 1 : 0);
        EXPECT_TRUE(bench.ui.Lines("message").empty());
    }
}

TEST_F(CommParams, SwitchingTheProtocolClosesTheOldPortAndOpensTheNew) {
    StartWith("1", "3");
    ASSERT_TRUE(bench.hartPort.IsOpen());

    // The box is moved first and the handler then called by hand, as the window would do after a
    // user's choice. The clock starts between the two, so it times the handler alone.
    bench.ui.ComboSelectByData(kProtocolBox, kProtocolModbus);
    const std::int64_t start = platform::TickMs();
    OnCbnSelchangeProtocol(bench.form);
    EXPECT_GE(platform::TickMs() - start, 200) << "a pause after closing the HART port";
    EXPECT_LT(platform::TickMs() - start, 200 + test::kLateMs);
    EXPECT_FALSE(bench.hartPort.IsOpen());
    // The same device opens for MODBUS: the HART port really let it go.
    EXPECT_TRUE(bench.modbusPort.IsOpen());
    EXPECT_EQ(bench.modbusPort.PortNumber(), 3);
    EXPECT_EQ(bench.form.job.portOpen.load(), 1);
    EXPECT_EQ(bench.form.job.protocol, kProtocolModbus);
    EXPECT_EQ(bench.form.previousProtocol, kProtocolModbus);
    EXPECT_EQ(bench.form.job.address, 1);
    EXPECT_EQ(bench.form.job.portText, "COM3");
    EXPECT_EQ(bench.form.job.baudText, "9600");
    EXPECT_EQ(Selected(bench, kBaudBox), 9600);
    EXPECT_TRUE(bench.ui.Enabled(kBaudBox));
    EXPECT_EQ(bench.ui.Text(kAddressEdit), "1");
    EXPECT_TRUE(bench.ui.Enabled(kAddressEdit));
    EXPECT_EQ(Saved(bench, "PROTOCOL"), "0");

    // And the board on the line is written by MODBUS at once.
    bench.SelectDisplaySwitch(0);
    SingleWriteCommand(bench.form);
    // The banner is checked once the write has ended; before that it would not yet show the
    // outcome.
    ASSERT_TRUE(bench.WaitWritersDone());
    EXPECT_EQ(bench.ui.BannerText(), "写入成功，请插入新板卡... ...");
    // Moves the bar off zero, so that the position 0 expected after the protocol change shows a
    // real reset.
    bench.ui.SetProgressRange(13);
    bench.ui.StepProgress();  // as a write that ended early may leave it

    // The green banner and the bar belonged to the MODBUS board: the form goes
    // back to its look with no write going on, "停止" staying disabled.
    bench.ui.ComboSelectByData(kProtocolBox, kProtocolHart);
    OnCbnSelchangeProtocol(bench.form);
    EXPECT_EQ(bench.ui.Banner(), BannerState::Idle);
    EXPECT_EQ(bench.ui.BannerText(), "Velmora 启动画面写入工具");
    EXPECT_EQ(bench.ui.ProgressPosition(), 0);
    EXPECT_FALSE(bench.ui.Enabled(kStopButton));
    EXPECT_FALSE(bench.modbusPort.IsOpen());
    EXPECT_TRUE(bench.hartPort.IsOpen());
    EXPECT_EQ(bench.form.job.portOpen.load(), 1);
    // The protocol change sets the job's address together with the field. Start-up differs: there
    // the job keeps address 1 even when the field shows 0 for HART.
    EXPECT_EQ(bench.form.job.address, 0);
    EXPECT_EQ(bench.form.job.baudText, "1200");
    EXPECT_EQ(Selected(bench, kBaudBox), 1200);
    EXPECT_FALSE(bench.ui.Enabled(kBaudBox));
    EXPECT_EQ(bench.ui.Text(kAddressEdit), "0");
    EXPECT_FALSE(bench.ui.Enabled(kAddressEdit));
    EXPECT_EQ(Saved(bench, "PROTOCOL"), "1");
    EXPECT_TRUE(bench.ui.Lines("message").empty());
}

// The COM number is stored before the port is tried, whatever comes of it.
TEST_F(CommParams, AComChangeIsStoredEvenWhenThePortFailsToOpen) {
    struct Case {
        const char* protocol;
        const char* message;
        // The two protocols leave the box differently after a failed open: MODBUS keeps COM12
        // selected, while HART clears the selection.
        std::optional<int> comShownAfterFailure;
    };
    for (const Case c :
         {Case{"0", "message Form 错误: 打开串口失败!", 12},
          Case{"1", "message Form 打开串口失败！当前串口不存在或被其他程序占用！", std::nullopt}}) {
        SCOPED_TRACE(std::string("PROTOCOL ") + c.protocol);
        BoardBench bench(BoardBench::kModbus);
        ASSERT_TRUE(bench.Start());
        WriteConfigValue("COMM_PARAM", "PROTOCOL", bench.form.configPath, c.protocol);
        WriteConfigValue("COMM_PARAM", "COMSTR1", bench.form.configPath, "3");
        StartUpLikeTheWindow(bench.form);
        // The port must be open at this point, so that the 0 checked after the failed change shows
        // that the old port was given up.
        ASSERT_EQ(bench.form.job.portOpen.load(), 1);

        // COM12 was listed, then went away.
        bench.ui.ComboAdd(kComBox, "COM12", 12);
        bench.ui.ComboSelectByData(kComBox, 12);
        // Drops earlier entries, so the message check below sees just what this handler call
        // produced.
        bench.ui.ClearLog();
        OnCbnSelchangeComPort(bench.form);
        EXPECT_EQ(Saved(bench, "COMSTR1"), "12");
        EXPECT_EQ(bench.ui.Lines("message"), std::vector<std::string>{c.message});
        EXPECT_EQ(bench.form.job.portOpen.load(), 0);
        EXPECT_EQ(Selected(bench, kComBox), c.comShownAfterFailure);

        bench.ui.ClearLog();
        // Going back to the port that exists shows that a failed open is not final: the number is
        // stored again, the port opens and no message appears.
        bench.ReselectCom();
        EXPECT_EQ(Saved(bench, "COMSTR1"), "3");
        EXPECT_EQ(bench.form.job.portOpen.load(), 1);
        EXPECT_TRUE(bench.ui.Lines("message").empty());
    }
}

TEST_F(CommParams, ABaudChangeReopensTheModbusPortAtTheNewRateAndStoresNothing) {
    StartWith("0", "3");
    // Taken after start-up, so that a difference at the end could come only from the baud change.
    const std::string before = FileText(bench.form.configPath);
    bench.ui.ComboSelectByData(kBaudBox, 19200);
    OnCbnSelchangeBaudRate(bench.form);
    EXPECT_TRUE(bench.modbusPort.IsOpen());
    // Asks the port itself for its rate; the job's text alone would not show that the line was set
    // up anew.
    EXPECT_EQ(bench.modbusPort.LineSettingsInForce().baud, 19200);
    EXPECT_EQ(bench.form.job.baudText, "19200");
    EXPECT_EQ(bench.form.job.portOpen.load(), 1);
    EXPECT_EQ(FileText(bench.form.configPath), before);
}

TEST_F(CommParams, TheAddressIsTheLeadingNumberCutToEightBits) {
    StartWith(nullptr, nullptr);
    // The leading number is kept modulo 256: 300 - 256 = 44, -1 becomes 255 and 256 becomes 0.
    // Text after the digits is ignored, so "12abc" gives 12, and text with no leading number, or
    // none at all, gives 0. None of these inputs raises a message.
    const std::vector<std::pair<std::string, int>> cases = {
        {"300", 44}, {"-1", 255}, {"abc", 0}, {"12abc", 12}, {"247", 247}, {"256", 0}, {"", 0},
    };
    for (const auto& [text, address] : cases) {
        SCOPED_TRACE("\"" + text + "\"");
        // 99 is not the expected result of any case, so a handler that left the address alone
        // would fail each of them.
        bench.form.job.address = 99;
        bench.ui.SetText(kAddressEdit, text);
        OnEnKillfocusAddress(bench.form);
        EXPECT_EQ(bench.form.job.address, address);
    }
    EXPECT_TRUE(bench.ui.Lines("message").empty());
    EXPECT_EQ(FileText(bench.form.configPath), "") << "the address is not stored";
}

TEST_F(CommParams, TheDisplaySwitchFollowsItsBoxAndIsNotStored) {
    StartWith("0", "3");
    const std::string before = FileText(bench.form.configPath);
    bench.ui.ComboSelectByData(kDisplaySwitchBox, 0);
    OnCbnSelchangeDisplaySwitch(bench.form);
    EXPECT_EQ(bench.form.job.displaySwitch, 0);
    EXPECT_EQ(bench.ui.Text(kDisplaySwitchBox), "关闭(OFF)");
    // Start-up leaves the switch at 1, so the test goes to 0 and back to see the job follow the
    // box in both directions.
    bench.ui.ComboSelectByData(kDisplaySwitchBox, 1);
    OnCbnSelchangeDisplaySwitch(bench.form);
    EXPECT_EQ(bench.form.job.displaySwitch, 1);
    EXPECT_EQ(FileText(bench.form.configPath), before);
}
