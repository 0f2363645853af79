// A CAsyncSerialPort on COM1, which VELMORA_PORTS links to a pseudo-terminal
// whose controlling side the test holds (plays the board or the line).
#pragma once

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "ScopedEnv.h"
#include "modbus/CAsyncSerialPort.h"
#include "platform/Clock.h"
#include "platform/PseudoTerminal.h"

namespace velmora::test {

// Keeps every text the port passes to OnError.
class RecordingPort : public modbus::CAsyncSerialPort {
  public:
    ~RecordingPort() override { Close(); }
    void OnError(const std::string& message) override {
        std::lock_guard lock(mutex_);
        errors_.push_back(message);
    }
    std::vector<std::string> Errors() const {
        std::lock_guard lock(mutex_);
        return errors_;
    }

  private:
    mutable std::mutex mutex_;
    std::vector<std::string> errors_;
};

class PortOnPty : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(pty.Create().ok());
        ASSERT_TRUE(pty.LinkSlaveAt(dir / "com1").ok());
    }
    void TearDown() override { port.Close(); }

    bool Connect(int baud) {
        if (!port.Connect(1, baud)) return false;
        port.lineSettings = port.LineSettingsInForce();
        return true;
    }

    // Replaces the pseudo-terminal at COM1 by a new one (the adapter back).
    void NewPty() {
        ASSERT_TRUE(pty.Create().ok());
        ASSERT_TRUE(pty.LinkSlaveAt(dir / "com1").ok());
    }

    // Everything that arrives on the controlling side, from a first byte
    // (awaited up to 10 s) until nothing more comes for quietMs (or limitMs in all).
    std::vector<std::uint8_t> ReadFromPort(int quietMs = 200, int limitMs = 15'000) {
        std::vector<std::uint8_t> got;
        const platform::Deadline limit(limitMs);
        while (!limit.Expired() && pty.WaitReadable({}, got.empty() ? 10'000 : quietMs) ==
                                       platform::DeviceWait::Ready) {
            std::uint8_t buffer[4096];
            std::size_t n = 0;
            if (pty.Read(buffer, sizeof buffer, n) || n == 0) break;
            got.insert(got.end(), buffer, buffer + n);
        }
        return got;
    }

    void WriteToPort(const std::vector<std::uint8_t>& bytes) {
        ASSERT_TRUE(pty.WriteAll(bytes.data(), bytes.size(), 2000).ok());
    }

    TempDir dir;
    ScopedEnv env{"VELMORA_PORTS", dir.Path().string()};
    platform::PseudoTerminal pty;
    RecordingPort port;
};

}  // namespace velmora::test
