// A simulated MODBUS board behind COM1 of a test's port folder, as a form
// under test finds it, counting the logos the board has taken in whole.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>

#include "sim/ModbusBoard.h"
#include "sim/SimLine.h"

namespace velmora::test {

using Frame = std::array<std::uint8_t, 768>;

class ModbusBoardOnCom1 {
  public:
    // The line's pseudo-terminal is linked as folder/com1.
    ::testing::AssertionResult Start(const std::filesystem::path& folder) {
        if (line_.Start(folder / "com1", 0))
            return ::testing::AssertionFailure() << "the line did not start";
        board_->onEvent = [this](const sim::BoardEvent& e) {
            if (e.kind != sim::BoardEvent::Kind::LogoComplete) return;
            std::lock_guard lock(lock_);
            ++logos_;
            lastLogo_ = e.logo;
        };
        if (!board_->Start(line_))
            return ::testing::AssertionFailure() << "the board did not start";
        return ::testing::AssertionSuccess();
    }
    // Before the folder goes; the form using the line is gone first.
    void Stop() {
        board_->Stop();
        line_.Stop();
    }

    sim::SimLine& Line() { return line_; }
    int Logos() {
        std::lock_guard lock(lock_);
        return logos_;
    }
    Frame LastLogo() {
        std::lock_guard lock(lock_);
        return lastLogo_;
    }

  private:
    sim::SimLine line_;
    std::unique_ptr<sim::Board> board_ = sim::MakeModbusBoard();
    std::mutex lock_;
    int logos_ = 0;
    Frame lastLogo_{};
};

}  // namespace velmora::test
