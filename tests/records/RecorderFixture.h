// Rows for the recorder tests and a place that keeps the recorder's messages.
#pragma once

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "records/Recorder.h"

namespace velmora::test {

// Board n of a run: written unless a result code says otherwise.
inline records::BoardRecord Row(int n, int result = 0, const std::string& day = "2026-12-15") {
    records::BoardRecord row;
    char time[32];
    std::snprintf(time, sizeof time, "T08:%02d:%02d.000Z", n / 60 % 60, n % 60);
    row.writtenAt = day + time;
    row.protocol = "MODBUS";
    row.comName = "COM3";
    row.devicePath = "/dev/ttyUSB0";
    row.baud = 9600;
    row.address = 1;
    row.boardType = 970;
    row.displaySwitch = 1;
    row.result = result;
    row.written = result == 0;
    row.counted = result == 0;
    row.banner = result == 0 ? "写入成功，请插入新板卡... ..." : "写入失败，请插入新板卡... ...";
    row.durationMs = 2000 + n;
    return row;
}

// The recorder's messages, kept for the test to look at.
class Messages {
  public:
    std::function<void(const std::string&)> Sink() {
        return [this](const std::string& text) {
            std::lock_guard lock(mutex_);
            lines_.push_back(text);
        };
    }
    std::vector<std::string> Lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    // True when a message containing part came within timeoutMs.
    bool WaitFor(const std::string& part, int timeoutMs = 10000) const {
        const std::int64_t end = platform::TickMs() + timeoutMs;
        do {
            for (const std::string& line : Lines())
                if (line.find(part) != std::string::npos) return true;
            platform::SleepMs(10);
        } while (platform::TickMs() < end);
        return false;
    }

  private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

inline records::RecorderSettings Settings(const std::string& localPath, Messages& messages,
                                          const std::string& station = "bench-1") {
    records::RecorderSettings settings;
    settings.localPath = localPath;
    settings.origin = {station, "velmora-cli", "2.0"};
    settings.retryMs = 200;
    settings.report = messages.Sink();
    return settings;
}

}  // namespace velmora::test
