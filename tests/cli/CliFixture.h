// velmora-cli and velmora-board-sim run as child processes, the way a
// production script runs them: each test has its own directory of COM links
// (VELMORA_PORTS) and passes every option, so no config.ini beside the build
// plays a part.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "BannerTexts.h"
#include "BmpBuilder.h"
#include "ScopedEnv.h"
#include "platform/ChildProcess.h"

namespace velmora::test {

// Generous limits: a MODBUS write takes about 2 s, a HART logo write about
// 13 s on its 1200 baud line.
inline constexpr int kStartMs = 10'000;
inline constexpr int kModbusWriteMs = 30'000;
inline constexpr int kHartWriteMs = 60'000;

inline bool StartsWith(const std::string& text, const std::string& head) {
    return text.rfind(head, 0) == 0;
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The logo of the tests: a frame, a diagonal and a few single dots, so that a
// dot moved, mirrored or inverted anywhere shows.
inline bool LogoDot(int x, int y) {
    return x == 0 || y == 0 || x == 127 || y == 47 || x == y * 2 || (x == 77 && y == 5) ||
           (x == 3 && y == 40);
}

// The dots of a binary PBM of 128 x 48, or nothing when it is not one.
inline std::optional<std::vector<bool>> PbmDots(const std::string& bytes) {
    const std::string header = "P4\n128 48\n";
    if (bytes.size() != header.size() + 16 * 48 || !StartsWith(bytes, header)) return {};
    std::vector<bool> dots;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 128; ++x) {
            const auto byte = static_cast<unsigned char>(bytes[header.size() + y * 16 + x / 8]);
            dots.push_back((byte >> (7 - x % 8)) & 1);
        }
    return dots;
}

inline std::vector<bool> ExpectedDots() {
    std::vector<bool> dots;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 128; ++x)
            dots.push_back(LogoDot(x, y));
    return dots;
}

// What velmora-cli prints for one board written with the switch on.
inline std::vector<std::string> LogoWriteLines() {
    std::vector<std::string> lines = {std::string("writing: ") + kTextWriting};
    for (int n = 1; n <= 12; ++n)
        lines.push_back("progress: " + std::to_string(n) + "/13");
    lines.push_back("written: 1");  // counted once the twelfth block is in
    lines.push_back("progress: 13/13");
    lines.push_back(std::string("success: ") + kTextSucceeded);
    lines.push_back("result: written");
    return lines;
}

// A child process with its output lines kept: waits consume lines, and every
// line read stays in the transcript for failure messages.
class Child {
  public:
    explicit Child(std::string name) : name_(std::move(name)) {}

    bool Start(const std::string& program, const std::vector<std::string>& args) {
        lines_.clear();
        pending_.clear();
        return process_.Start(program, args).ok();
    }

    // The next line that satisfies match, within timeoutMs; lines before it
    // are passed over. kNone when none came.
    std::string WaitFor(const std::function<bool(const std::string&)>& match, int timeoutMs) {
        while (!pending_.empty()) {
            std::string line = pending_.front();
            pending_.pop_front();
            if (match(line)) return line;
        }
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  end - std::chrono::steady_clock::now())
                                  .count();
            std::string line;
            if (left <= 0 || !NextLine(line, static_cast<int>(left))) return kNone;
            lines_.push_back(line);
            if (match(line)) return line;
        }
    }
    std::string WaitForPrefix(const std::string& prefix, int timeoutMs) {
        return WaitFor([&](const std::string& l) { return StartsWith(l, prefix); }, timeoutMs);
    }
    bool WaitForLine(const std::string& line, int timeoutMs) {
        return WaitFor([&](const std::string& l) { return l == line; }, timeoutMs) == line;
    }

    // A control command and its answer ("ok ..." or "error ..."); other lines
    // that come meanwhile stay for later waits.
    std::string Ask(const std::string& command, int timeoutMs = kStartMs) {
        if (!process_.WriteInput(command + "\n").ok()) return kNone;
        std::vector<std::string> skipped;
        const std::string answer = WaitFor(
            [&](const std::string& l) {
                if (StartsWith(l, "ok") || StartsWith(l, "error")) return true;
                skipped.push_back(l);
                return false;
            },
            timeoutMs);
        pending_.insert(pending_.end(), skipped.begin(), skipped.end());
        return answer;
    }

    // Every further output line up to the end of the output.
    std::vector<std::string> Rest(int timeoutMs) {
        std::vector<std::string> rest(pending_.begin(), pending_.end());
        pending_.clear();
        std::string line;
        while (NextLine(line, timeoutMs)) {
            lines_.push_back(line);
            rest.push_back(line);
        }
        return rest;
    }

    std::string Errors(int timeoutMs) { return process_.ReadErrors(timeoutMs); }

    // The exit status, or -1 when the child did not end within timeoutMs.
    int Exit(int timeoutMs) {
        int code = -1;
        return process_.Wait(timeoutMs, code) ? code : -1;
    }

    void Signal(platform::ChildSignal signal) { process_.Signal(signal); }
    int Pid() const { return process_.Pid(); }

    std::string Transcript() const {
        std::string text = name_ + " said:\n";
        for (const std::string& line : lines_)
            text += "  " + line + "\n";
        return text;
    }

    static constexpr const char* kNone = "<none>";

  private:
    bool NextLine(std::string& line, int timeoutMs) {
        if (!process_.ReadLine(line, timeoutMs)) return false;
        // velmora-cli.exe writes text as Windows does, lines ending in CR LF.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return true;
    }

    std::string name_;
    platform::ChildProcess process_;
    std::vector<std::string> lines_;
    std::deque<std::string> pending_;
};

class CliFixture : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(WriteBytes(logo, BuildBmp(MonoRecipe(LogoDot)))); }

    // The simulator of protocol at COM number com, with its extra options.
    void StartSim(const std::string& protocol, std::vector<std::string> extra = {}, int com = 1) {
        std::vector<std::string> args = {"--protocol", protocol, "--link",
                                         linkDir + "/com" + std::to_string(com)};
        args.insert(args.end(), extra.begin(), extra.end());
        ASSERT_TRUE(sim.Start(VELMORA_BOARD_SIM, args));
        ASSERT_TRUE(StartsWith(sim.WaitForPrefix("ready ", kStartMs), "ready "))
            << sim.Errors(1000);
    }

    void StartCli(const std::vector<std::string>& args) {
        std::vector<std::string> all(cliCommand.begin() + 1, cliCommand.end());
        all.insert(all.end(), args.begin(), args.end());
        ASSERT_TRUE(cli.Start(cliCommand.front(), all));
    }

    // The options of a write to COM1, every one given.
    std::vector<std::string> WriteArgs(const std::string& protocol, const std::string& onOff) {
        std::vector<std::string> args = {"--protocol", protocol,    "--port", "COM1",     "--baud",
                                         "9600",       "--address", "1",      "--switch", onOff};
        if (onOff == "on") {
            args.push_back("--logo");
            args.push_back(logo);
        }
        return args;
    }

    std::string Transcripts() const { return cli.Transcript() + sim.Transcript(); }

    // After a logo write: the board wrote pbm, switched on, holds the bitmap's
    // dots, and ends when told to.
    void ExpectTheBoardShowsTheLogo(const std::string& pbm) {
        EXPECT_TRUE(sim.WaitForLine("logo written to " + pbm, kStartMs)) << sim.Transcript();
        EXPECT_TRUE(sim.WaitForLine("switch 1", kStartMs)) << sim.Transcript();
        const auto dots = PbmDots(ReadFile(pbm));
        ASSERT_TRUE(dots.has_value());
        EXPECT_TRUE(*dots == ExpectedDots()) << "the board's logo differs from the bitmap";
        EXPECT_EQ(sim.Ask("quit"), "ok quit");
        EXPECT_EQ(sim.Exit(kStartMs), 0);
    }

    TempDir dir;
    ScopedEnv ports{"VELMORA_PORTS", dir.Path().string()};
    // Where StartSim links the simulator's COM ports.
    std::string linkDir = dir.Path().string();
#ifdef VELMORA_CLI_EXE
    // The Windows build of velmora-cli, run by Wine.
    std::vector<std::string> cliCommand = {VELMORA_WINE, VELMORA_CLI_EXE};
#else
    std::vector<std::string> cliCommand = {VELMORA_CLI};
#endif
    std::string logo = dir / "logo.bmp";
    Child sim{"velmora-board-sim"};
    Child cli{"velmora-cli"};
};

}  // namespace velmora::test
