// How the MODBUS line is run, from config.ini: section MODBUS, keys REPLY_END
// and RTS_KEYING; a value that names no mode is the default, never some other
// mode.
#include "procedures/ModbusLineSettings.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "ScopedEnv.h"
#include "modbus/CAsyncSerialPort.h"
#include "settings/ConfigFile.h"

using namespace velmora;
using modbus::ReplyEndRule;
using modbus::RtsKeying;

TEST(ModbusLineSettings, ConfigIniNamesTheModesAndAnythingElseMeansTheDefaults) {
    test::TempDir dir;
    const std::string path = dir / "config.ini";
    // The rows cover an empty file, both keys set, a value in another letter case with the other
    // key absent, two values that name no mode, and a key under the wrong section. Each key falls
    // back on its own: in the third row Length is taken while the missing RTS_KEYING still gives
    // Hold.
    const struct {
        const char* text;
        ReplyEndRule replyEnd;
        RtsKeying rtsKeying;
    } cases[] = {
        {"", ReplyEndRule::Gap, RtsKeying::Hold},
        {"[MODBUS]\r\nREPLY_END=length\r\nRTS_KEYING=driver\r\n", ReplyEndRule::Length,
         RtsKeying::Driver},
        {"[MODBUS]\r\nREPLY_END=Length\r\n", ReplyEndRule::Length, RtsKeying::Hold},
        {"[MODBUS]\r\nREPLY_END=fast\r\nRTS_KEYING=1\r\n", ReplyEndRule::Gap, RtsKeying::Hold},
        {"[COMM_PARAM]\r\nREPLY_END=length\r\n", ReplyEndRule::Gap, RtsKeying::Hold},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The temporary stream closes at the end of this statement, so the read below sees the
        // whole text. Truncation drops the previous row, and binary mode keeps its \r\n as
        // written.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.text;
        const modbus::ModbusLineModes modes = ReadModbusLineModes(path);
        EXPECT_EQ(modes.replyEnd, c.replyEnd);
        EXPECT_EQ(modes.rtsKeying, c.rtsKeying);
    }
}

TEST(ModbusLineSettings, TheSavedRuleIsReadBackBesideTheOtherChoicesAndReachesThePort) {
    test::TempDir dir;
    const std::string path = dir / "config.ini";
    // A key of another section goes in first, to show that the save leaves it alone.
    ASSERT_TRUE(WriteConfigValue("COMM_PARAM", "COMSTR1", path, "3"));
    ASSERT_TRUE(SaveReplyEndRule(path, ReplyEndRule::Length));
    EXPECT_EQ(ReadConfigValue("MODBUS", "REPLY_END", path), "length");
    EXPECT_EQ(ReadConfigValue("COMM_PARAM", "COMSTR1", path), "3");

    modbus::CAsyncSerialPort port;
    ApplyModbusLineModes(port, ReadModbusLineModes(path));
    EXPECT_EQ(port.replyEnd.load(), ReplyEndRule::Length);
    EXPECT_EQ(port.rtsKeying.load(), RtsKeying::Hold);

    // Gap is also the default, so what this rules out is the earlier length surviving the second
    // save.
    ASSERT_TRUE(SaveReplyEndRule(path, ReplyEndRule::Gap));
    EXPECT_EQ(ReadModbusLineModes(path).replyEnd, ReplyEndRule::Gap);
}
