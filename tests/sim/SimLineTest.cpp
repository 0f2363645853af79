#include "sim/SimLine.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "ScopedEnv.h"
#include "platform/Clock.h"
#include "platform/DescriptorWait.h"
#include "platform/SerialDevice.h"
#include "platform/SocketPair.h"
#include "platform/Thread.h"

using namespace velmora;
using Bytes = std::vector<std::uint8_t>;

namespace {

// The tool's view of a line that went away: a wait that ends at once (a tty
// hung up polls readable as well as hung up) and a read that names the loss.
bool DeviceReportsGone(platform::SerialDevice& device) {
    const platform::DeviceWait w = device.Wait(false, {}, 2000);
    if (w != platform::DeviceWait::Gone && w != platform::DeviceWait::Ready) return false;
    std::uint8_t buffer[8];
    std::size_t got = 0;
    return device.Read(buffer, sizeof buffer, got).DeviceGone();
}

Bytes B(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

// A board that answers every chunk it hears with a fixed reply, or echoes the
// chunk when no reply is set.
class TestBoard {
  public:
    explicit TestBoard(Bytes reply = {}) : reply_(std::move(reply)) {}
    ~TestBoard() { Stop(); }

    void Start(int fd) {
        fd_ = fd;
        thread_.Start([this] { Run(); });
    }
    void Stop() {
        stop_.Set();
        thread_.Join();
    }

  private:
    void Run() {
        for (;;) {
            std::array<platform::DescriptorWatch, 2> watches;
            watches[0].fd = stop_.Fd();
            watches[1].fd = fd_;
            platform::WaitReadableUntil(watches, -1);
            if (watches[0].readable) return;
            std::uint8_t buffer[256];
            std::size_t got = 0;
            if (platform::ReadSocket(fd_, buffer, sizeof buffer, got) || got == 0) continue;
            const Bytes answer = reply_.empty() ? Bytes(buffer, buffer + got) : reply_;
            std::size_t written = 0;
            platform::WriteSocket(fd_, answer.data(), answer.size(), written);
        }
    }

    Bytes reply_;
    int fd_ = -1;
    platform::ManualResetEvent stop_;
    platform::Thread thread_;
};

// One byte as the tool saw it arrive.
struct Arrival {
    std::uint8_t value;
    std::int64_t atNs;
};

// Reads until count bytes have come or nothing arrives for quietMs.
std::vector<Arrival> ReadArrivals(platform::SerialDevice& device, std::size_t count,
                                  int quietMs = 2000) {
    std::vector<Arrival> got;
    while (got.size() < count) {
        if (device.Wait(false, {}, quietMs) != platform::DeviceWait::Ready) break;
        std::uint8_t buffer[256];
        std::size_t n = 0;
        if (device.Read(buffer, sizeof buffer, n)) break;
        const std::int64_t now = platform::MonotonicNs();
        for (std::size_t i = 0; i < n; ++i)
            got.push_back({buffer[i], now});
    }
    return got;
}

Bytes Values(const std::vector<Arrival>& arrivals) {
    Bytes v;
    for (const Arrival& a : arrivals)
        v.push_back(a.value);
    return v;
}

void Send(platform::SerialDevice& device, const Bytes& bytes) {
    ASSERT_TRUE(device.WriteAll(bytes.data(), bytes.size(), 1000).ok());
}

class SimLineTest : public ::testing::Test {
  protected:
    void StartLine(int characterTimeUs, Bytes reply = {}) {
        board = std::make_unique<TestBoard>(std::move(reply));
        ASSERT_TRUE(line.Start(link, characterTimeUs).ok());
        board->Start(line.BoardFd());
        ASSERT_TRUE(device.Open(link).ok());
        ASSERT_TRUE(
            device.Configure({9600, 8, platform::Parity::None, platform::StopBits::One}).ok());
    }
    void TearDown() override {
        device.Close();
        if (board) board->Stop();
        line.Stop();
    }

    test::TempDir dir;
    std::string link = dir / "com1";
    sim::SimLine line;
    std::unique_ptr<TestBoard> board;
    platform::SerialDevice device;
};

}  // namespace

TEST_F(SimLineTest, CarriesBytesBothWaysAndRecordsWhatReachedTheBoard) {
    StartLine(0);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(std::filesystem::read_symlink(link).string(), line.SlavePath());
    Send(device, B("hello"));
    EXPECT_EQ(Values(ReadArrivals(device, 5)), B("hello"));
    Send(device, B("\x01\x02"));
    EXPECT_EQ(Values(ReadArrivals(device, 2)), B("\x01\x02"));
    EXPECT_EQ(line.ReceivedBytes(), B("hello\x01\x02"));
}

TEST_F(SimLineTest, ABoardTakenOffHearsNothingAndAnswersNothingUntilPutBack) {
    StartLine(0);
    line.SetBoardPresent(false);
    EXPECT_FALSE(line.BoardPresent());
    Send(device, B("lost"));
    EXPECT_TRUE(ReadArrivals(device, 1, 300).empty());
    EXPECT_TRUE(line.ReceivedBytes().empty());

    line.SetBoardPresent(true);
    Send(device, B("back"));
    EXPECT_EQ(Values(ReadArrivals(device, 4)), B("back"));
    EXPECT_EQ(line.ReceivedBytes(), B("back"));
}

TEST_F(SimLineTest, ALostAdapterHangsUpTheDeviceAndARestoredOneWorksAtTheSamePath) {
    StartLine(0);
    line.LoseAdapter();
    EXPECT_FALSE(line.AdapterPresent());
    EXPECT_TRUE(DeviceReportsGone(device));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link)));
    platform::SerialDevice absent;
    EXPECT_FALSE(absent.Open(link).ok());

    ASSERT_TRUE(line.RestoreAdapter().ok());
    EXPECT_TRUE(line.AdapterPresent());
    EXPECT_EQ(std::filesystem::read_symlink(link).string(), line.SlavePath());
    device.Close();
    ASSERT_TRUE(device.Open(link).ok());
    Send(device, B("again"));
    EXPECT_EQ(Values(ReadArrivals(device, 5)), B("again"));
}

TEST_F(SimLineTest, PacesAReplyAtTheCharacterTime) {
    const Bytes reply(20, 0x55);
    StartLine(1042, reply);
    Send(device, B("?"));
    const std::int64_t sentNs = platform::MonotonicNs();
    const std::vector<Arrival> got = ReadArrivals(device, reply.size());
    ASSERT_EQ(Values(got), reply);
    // The request's character, then twenty of the reply: the last byte cannot
    // come sooner, however late a busy machine lets the reader see the first.
    EXPECT_GE(got.back().atNs - sentNs, 20'500'000);
}

TEST_F(SimLineTest, NoiseComesBeforeTheNextReplyOnly) {
    StartLine(0, B("ok"));
    line.NoiseBeforeNextReply({0xFF, 0x00, 0xAA});
    Send(device, B("1"));
    EXPECT_EQ(Values(ReadArrivals(device, 5)), (Bytes{0xFF, 0x00, 0xAA, 'o', 'k'}));
    Send(device, B("2"));
    EXPECT_EQ(Values(ReadArrivals(device, 2)), B("ok"));
    EXPECT_TRUE(ReadArrivals(device, 1, 200).empty());
}

TEST_F(SimLineTest, APauseSplitsTheNextReplyOnly) {
    for (int characterTimeUs : {0, 1042}) {
        SCOPED_TRACE(characterTimeUs);
        StartLine(characterTimeUs, B("0123456789"));
        line.PauseInNextReply(4, 200);
        Send(device, B("1"));
        const std::int64_t firstSentNs = platform::MonotonicNs();
        std::vector<Arrival> got = ReadArrivals(device, 10);
        ASSERT_EQ(Values(got), B("0123456789"));
        // The part after the pause cannot arrive earlier than the pause allows,
        // however late a busy machine lets the reader see the first part.
        EXPECT_GE(got[4].atNs - firstSentNs, 195'000'000);

        Send(device, B("2"));
        const std::int64_t sentNs = platform::MonotonicNs();
        got = ReadArrivals(device, 10);
        ASSERT_EQ(Values(got), B("0123456789"));
        EXPECT_LT(got.back().atNs - sentNs, 180'000'000) << "the pause was for one reply only";
        TearDown();
    }
}

TEST_F(SimLineTest, StopHangsUpTheDeviceAndRemovesTheLink) {
    StartLine(0);
    // The board reads the line's socket: it stops first, as every user of
    // the line stops it.
    board->Stop();
    line.Stop();
    EXPECT_TRUE(DeviceReportsGone(device));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link)));
    // Started again, it serves the same path.
    ASSERT_TRUE(line.Start(link, 0).ok());
    board = std::make_unique<TestBoard>();
    board->Start(line.BoardFd());
    device.Close();
    ASSERT_TRUE(device.Open(link).ok());
    Send(device, B("x"));
    EXPECT_EQ(Values(ReadArrivals(device, 1)), B("x"));
}

TEST_F(SimLineTest, StartFailsWithTheCauseWhenTheLinkCannotBeMade) {
    const platform::SysError e = line.Start(dir / "missing/com1", 0);
    EXPECT_EQ(e.code, ENOENT);
    EXPECT_STREQ(e.op, "symlink");
}
