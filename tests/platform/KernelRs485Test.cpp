// The driver's RS-485 mode: what the driver is asked for (RTS on while
// sending, off after, no delays), a driver that refuses or takes it otherwise,
// and the driver's own parameters given back when the device closes.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "PlayedRs485Driver.h"
#include "platform/PseudoTerminal.h"
#include "platform/SerialDevice.h"

using namespace velmora;
using test::PlayedRs485Driver;

namespace {

constexpr std::uint32_t kRtsFlags =
    SER_RS485_ENABLED | SER_RS485_RTS_ON_SEND | SER_RS485_RTS_AFTER_SEND;

// What a driver may have had before: RS-485 on, RTS the other way round, a delay.
serial_rs485 EarlierParameters() {
    serial_rs485 p{};
    p.flags = SER_RS485_ENABLED | SER_RS485_RTS_AFTER_SEND;
    p.delay_rts_after_send = 5;
    return p;
}

class KernelRs485 : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(pty.Create().ok());
        ASSERT_TRUE(device.Open(pty.SlavePath()).ok());
    }

    platform::PseudoTerminal pty;
    platform::SerialDevice device;
};

void ExpectSame(const serial_rs485& got, const serial_rs485& want) {
    EXPECT_EQ(got.flags & kRtsFlags, want.flags & kRtsFlags);
    EXPECT_EQ(got.delay_rts_before_send, want.delay_rts_before_send);
    EXPECT_EQ(got.delay_rts_after_send, want.delay_rts_after_send);
}

}  // namespace

TEST_F(KernelRs485, APseudoTerminalHasNoSuchMode) {
    const platform::SysError refused = device.KeyRtsByDriver();
    EXPECT_EQ(refused.code, ENOTTY) << refused.Text();
    EXPECT_STREQ(refused.op, "ioctl(TIOCGRS485)");
}

TEST_F(KernelRs485, TheDriverIsAskedForRtsWhileSendingWithoutDelaysAndGetsItsOwnBack) {
    PlayedRs485Driver driver(EarlierParameters());
    ASSERT_TRUE(device.KeyRtsByDriver().ok());
    EXPECT_TRUE(device.KeyRtsByDriver().ok()) << "asked again while keyed: nothing changes";
    auto calls = driver.Calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].request, static_cast<unsigned long>(TIOCGRS485));
    EXPECT_EQ(calls[1].request, static_cast<unsigned long>(TIOCSRS485));
    serial_rs485 asked{};
    asked.flags = SER_RS485_ENABLED | SER_RS485_RTS_ON_SEND;
    ExpectSame(calls[1].parameters, asked);

    device.Close();
    calls = driver.Calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[2].request, static_cast<unsigned long>(TIOCSRS485));
    ExpectSame(driver.InForce(), EarlierParameters());
}

TEST_F(KernelRs485, ADriverThatKeysOtherwiseCountsAsRefusingAndIsSetBackAtOnce) {
    PlayedRs485Driver driver(EarlierParameters());
    driver.KeyOtherwise();
    const platform::SysError refused = device.KeyRtsByDriver();
    EXPECT_EQ(refused.code, EINVAL);
    ExpectSame(driver.InForce(), EarlierParameters());
    const auto calls = driver.Calls().size();
    device.Close();
    EXPECT_EQ(driver.Calls().size(), calls) << "nothing to give back";
}
