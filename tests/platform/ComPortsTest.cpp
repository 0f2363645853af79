/*
 * Checks how COM numbers become device paths, by fixed ranges or through links in the directory
 * that VELMORA_PORTS names, and which ports are listed as free. Pseudo-terminals stand in for
 * serial hardware.
 */
#include "platform/ComPorts.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "ScopedEnv.h"
#include "platform/PseudoTerminal.h"
#include "platform/SerialDevice.h"

using namespace velmora::platform;
using velmora::test::ScopedEnv;
using velmora::test::TempDir;

TEST(ComPorts, WithoutPortsDirectoryNumbersMapToLinuxDevices) {
    ScopedEnv env("VELMORA_PORTS", "");
    // Each range of 32 counts from its own first number: 33 is ttyUSB0, and 96 is ttyACM31 because
    // 96 - 65 = 31. Numbers outside 1 to 96 give an empty path here.
    EXPECT_EQ(ComDevicePath(1), "/dev/ttyS0");
    EXPECT_EQ(ComDevicePath(32), "/dev/ttyS31");
    EXPECT_EQ(ComDevicePath(33), "/dev/ttyUSB0");
    EXPECT_EQ(ComDevicePath(65), "/dev/ttyACM0");
    EXPECT_EQ(ComDevicePath(96), "/dev/ttyACM31");
    EXPECT_EQ(ComDevicePath(97), "");
    EXPECT_EQ(ComDevicePath(0), "");
    EXPECT_EQ(ComDevicePath(257), "");
}

TEST(ComPorts, PortsDirectoryListsOnlyItsLinkedTtysAscending) {
    TempDir dir;
    ScopedEnv env("VELMORA_PORTS", dir.Path().string());
    PseudoTerminal a, b;
    ASSERT_TRUE(a.Create().ok());
    ASSERT_TRUE(b.Create().ok());
    ASSERT_TRUE(a.LinkSlaveAt(dir / "com12").ok());
    ASSERT_TRUE(b.LinkSlaveAt(dir / "com3").ok());
    ASSERT_EQ(::symlink("/dev/null", (dir / "com5").c_str()), 0);            // not a tty
    ASSERT_EQ(::symlink("/nowhere", (dir / "com7").c_str()), 0);             // dangling
    ASSERT_EQ(::symlink(a.SlavePath().c_str(), (dir / "COM9").c_str()), 0);  // upper case

    EXPECT_EQ(ComDevicePath(3), dir / "com3");
    // Ordered by number: com12 was linked first and also sorts before com3 as text.
    EXPECT_EQ(ListComPorts(), (std::vector<int>{3, 12}));

    // A port that another program holds is not free, so it is not listed.
    SerialDevice holder;
    ASSERT_TRUE(holder.Open(dir / "com12").ok());
    EXPECT_EQ(ListComPorts(), (std::vector<int>{3}));
}
