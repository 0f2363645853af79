// A bench for end-to-end tests of the write procedures: a temporary directory
// that VELMORA_PORTS names, a simulated line linked in it as comN with a
// simulated MODBUS or HART board on it, and the main form (a FormState on a
// RecordingFormSeam, with the two port objects) brought up the way the window
// brings it up. The test then drives the form's commands and handlers and
// watches the recorder, the board's events and the bytes on the line.
//
//     BoardBench bench(BoardBench::kModbus);
//     ASSERT_TRUE(bench.Start());
//     ASSERT_TRUE(bench.StartUp());        // config.ini names COM3: opened
//     bench.LoadPicture(Diagonal);
//     SingleWriteCommand(bench.form);
//     ASSERT_TRUE(bench.WaitWritersDone());
//
// The write-control globals are process-wide: Start() resets WriteResult and
// RunFlag, and the destructor stops and joins every worker before the form,
// the ports, the board and the line go away.
#pragma once

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "BannerTexts.h"
#include "BmpBuilder.h"
#include "RecordingFormSeam.h"
#include "ScopedEnv.h"
#include "WaitUntil.h"
#include "hart/tagHartComm.h"
#include "modbus/CAsyncSerialPort.h"
#include "platform/Clock.h"
#include "platform/Thread.h"
#include "procedures/CommParams.h"
#include "procedures/WriteCommands.h"
#include "settings/ConfigFile.h"
#include "sim/Board.h"
#include "sim/HartBoard.h"
#include "sim/ModbusBoard.h"
#include "sim/SimLine.h"
#include "write/FormState.h"
#include "write/LoadLogo.h"
#include "write/LogoBitmap.h"
#include "write/WriteControl.h"

namespace velmora::test {

using Bytes = std::vector<std::uint8_t>;
using Picture = std::function<bool(int x, int y)>;  // true: a black dot

// The logo frame a picture gives, worked out here from the dots themselves:
// byte 128p + x holds rows 8p..8p+7 of column x, the top row in bit 0, a 1-bit
// for a black dot.
inline std::array<std::uint8_t, 768> FrameOf(const Picture& black) {
    std::array<std::uint8_t, 768> frame{};
    for (int p = 0; p < 6; ++p)
        for (int x = 0; x < 128; ++x)
            for (int k = 0; k < 8; ++k)
                if (black(x, 8 * p + k)) frame[128 * p + x] |= static_cast<std::uint8_t>(1 << k);
    return frame;
}

// A picture whose twelve blocks all differ, so that a block sent at the
// wrong offset shows.
inline bool Pattern(int x, int y) {
    return (x * 7 + y * 3) % 11 == 0 || (x == y);
}

// A MODBUS request as the tool sent it.
struct ModbusRequest {
    std::uint8_t slave = 0;
    std::uint8_t function = 0;
    std::uint16_t start = 0;
    std::uint16_t count = 0;
    Bytes data;  // the values of a write request
};

// A HART request as the tool sent it.
struct HartRequest {
    bool longAddress = false;
    Bytes address;  // the polling address, or the 5 bytes of the unique address
    std::uint8_t command = 0;
    Bytes data;
};

// Splits the tool's bytes into MODBUS requests (functions 0x03, 0x04, 0x10).
inline std::vector<ModbusRequest> ParseModbusRequests(const Bytes& bytes) {
    std::vector<ModbusRequest> requests;
    std::size_t i = 0;
    while (i + 8 <= bytes.size()) {
        ModbusRequest r;
        r.slave = bytes[i];
        r.function = bytes[i + 1];
        r.start = static_cast<std::uint16_t>(bytes[i + 2] << 8 | bytes[i + 3]);
        r.count = static_cast<std::uint16_t>(bytes[i + 4] << 8 | bytes[i + 5]);
        std::size_t length = 8;
        if (r.function == 0x10) {
            const std::size_t byteCount = bytes[i + 6];
            length = 9 + byteCount;
            if (i + length > bytes.size()) break;
            r.data.assign(bytes.begin() + i + 7, bytes.begin() + i + 7 + byteCount);
        } else if (r.function != 0x03 && r.function != 0x04) {
            break;  // not a request of the tool's
        }
        requests.push_back(r);
        i += length;
    }
    return requests;
}

// Splits the tool's bytes into HART requests: preambles, delimiter 0x02 (short
// address) or 0x82 (long), address, command, byte count, data, check byte.
inline std::vector<HartRequest> ParseHartRequests(const Bytes& bytes) {
    std::vector<HartRequest> requests;
    std::size_t i = 0;
    while (i < bytes.size()) {
        if (bytes[i] == 0xFF) {
            ++i;
            continue;
        }
        const std::uint8_t delimiter = bytes[i];
        if (delimiter != 0x02 && delimiter != 0x82) {
            ++i;
            continue;
        }
        HartRequest r;
        r.longAddress = delimiter == 0x82;
        const std::size_t at = i + 1 + (r.longAddress ? 5 : 1);
        if (at + 2 > bytes.size()) break;
        r.address.assign(bytes.begin() + i + 1, bytes.begin() + at);
        r.command = bytes[at];
        const std::size_t count = bytes[at + 1];
        if (at + 2 + count + 1 > bytes.size()) break;
        r.data.assign(bytes.begin() + at + 2, bytes.begin() + at + 2 + count);
        requests.push_back(r);
        i = at + 2 + count + 1;
    }
    return requests;
}

// The steps of the initial update that belong to the communication
// parameters, in the window's order; the start-up worker on its own thread.
inline void StartUpLikeTheWindow(FormState& form) {
    FillProtocolList(form);
    FillBaudList(form);
    FillDisplaySwitchList(form);
    ApplySavedProtocol(form);
    ShowDefaultAddress(form);
    SelectDisplaySwitchOn(form);
    SelectDefaultBaud(form);
    platform::Thread worker;
    worker.Start([&form] { PortStartupWorker(form); });
    worker.Join();
}

// User plus system CPU time of the whole process, in milliseconds.
inline double ProcessCpuMs() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
}

class BoardBench {
  public:
    enum Protocol { kModbus, kHart };

    // The banner lines as the recorder writes them.
    static inline const std::string kWriting = std::string("banner Writing ") + kTextWriting;
    static inline const std::string kSucceeded = std::string("banner Succeeded ") + kTextSucceeded;
    static inline const std::string kFailed = std::string("banner Failed ") + kTextFailed;
    static inline const std::string kNotSupported =
        std::string("banner Failed ") + kTextNotSupported;
    static inline const std::string kWriteProtected =
        std::string("banner Failed ") + kTextWriteProtected;
    static inline const std::string kInsertBoard = std::string("banner Idle ") + kTextInsertBoard;

    explicit BoardBench(Protocol protocol, int comNumber = 3)
        : protocol_(protocol),
          comNumber_(comNumber),
          board_(protocol == kModbus ? sim::MakeModbusBoard() : sim::MakeHartBoard()) {
        form.configPath = dir / "config.ini";
        form.moduleDir = dir.Path().string() + "/";
    }

    ~BoardBench() {
        StopWritersForDestroy(form);
        RunFlag = 0;
        modbusPort.Close();
        hartPort.Close();
        board_->Stop();
        line.Stop();
    }

    BoardBench(const BoardBench&) = delete;
    BoardBench& operator=(const BoardBench&) = delete;

    // The line linked as comN, the board on it, the globals reset.
    ::testing::AssertionResult Start() {
        WriteResult = kResultNone;
        RunFlag = 0;
        // 10 bits a character at MODBUS's 9600 baud, 11 at HART's 1200.
        const int characterUs = protocol_ == kModbus ? 1042 : 9167;
        const platform::SysError started = line.Start(LinkPath(), characterUs);
        if (!started.ok()) return ::testing::AssertionFailure() << started.Text();
        board_->onEvent = [this](const sim::BoardEvent& event) {
            std::lock_guard lock(eventMutex_);
            events_.push_back(event);
        };
        if (!board_->Start(line)) return ::testing::AssertionFailure() << "board did not start";
        return ::testing::AssertionSuccess();
    }

    // config.ini names the protocol and the port; the form comes up as the
    // window brings it up, and the start-up worker opens the port. The
    // recorder's log is cleared afterwards.
    ::testing::AssertionResult StartUp() {
        WriteConfigValue("COMM_PARAM", "PROTOCOL", form.configPath,
                         protocol_ == kModbus ? "0" : "1");
        WriteConfigValue("COMM_PARAM", "COMSTR1", form.configPath, std::to_string(comNumber_));
        StartUpLikeTheWindow(form);
        const auto messages = ui.Lines("message");
        ui.ClearLog();
        if (form.job.portOpen.load() != 1)
            return ::testing::AssertionFailure()
                   << "port not open" << (messages.empty() ? "" : ": " + messages.front());
        return ::testing::AssertionSuccess();
    }

    // A 128 x 48 1-bit BMP of the picture, named in the path edit and loaded
    // as "选择位图" loads it. Returns the frame the board should receive.
    std::array<std::uint8_t, 768> LoadPicture(const Picture& black) {
        const std::string path = dir / "logo.bmp";
        EXPECT_TRUE(WriteBytes(path, BuildBmp(MonoRecipe(black))));
        ui.SetText(kPathEdit, path);
        EXPECT_EQ(LoadLogo(ui, form.job), 1);
        return FrameOf(black);
    }

    // The operator picks an entry of the display-switch box (0 OFF, 1 ON).
    void SelectDisplaySwitch(int value) {
        ui.ComboSelectByData(kDisplaySwitchBox, value);
        OnCbnSelchangeDisplaySwitch(form);
    }

    // The operator picks the bench's COM entry again.
    void ReselectCom() {
        ui.ComboSelectByData(kComBox, comNumber_);
        OnCbnSelchangeComPort(form);
    }

    // A command to the board (ModbusBoard.h, HartBoard.h).
    void BoardCommand(const std::string& command) {
        std::string reply;
        EXPECT_TRUE(board_->Command(command, reply)) << command << ": " << reply;
    }

    void Insert() { line.SetBoardPresent(true); }
    void Remove() { line.SetBoardPresent(false); }

    std::vector<sim::BoardEvent> Events() const {
        std::lock_guard lock(eventMutex_);
        return events_;
    }
    // The logos the board assembled, in order.
    std::vector<std::array<std::uint8_t, 768>> Logos() const {
        std::vector<std::array<std::uint8_t, 768>> logos;
        for (const auto& e : Events())
            if (e.kind == sim::BoardEvent::Kind::LogoComplete) logos.push_back(e.logo);
        return logos;
    }
    std::vector<int> SwitchValues() const {
        std::vector<int> values;
        for (const auto& e : Events())
            if (e.kind == sim::BoardEvent::Kind::SwitchWritten) values.push_back(e.value);
        return values;
    }

    std::vector<ModbusRequest> ModbusRequests() const {
        return ParseModbusRequests(line.ReceivedBytes());
    }
    std::vector<HartRequest> HartRequests() const {
        return ParseHartRequests(line.ReceivedBytes());
    }
    int HartCommands(std::uint8_t command) const {
        int n = 0;
        for (const HartRequest& r : HartRequests())
            n += r.command == command;
        return n;
    }

    // The course of a write as the operator sees it: the recorder's lines of
    // progress, banners, counter, prompts and message boxes, in order.
    std::vector<std::string> Flow() const {
        std::vector<std::string> flow;
        for (const std::string& line : ui.Log()) {
            for (const char* prefix :
                 {"range", "step", "reset", "banner", "text 1007", "prompt", "message"}) {
                if (line.rfind(prefix, 0) == 0) {
                    flow.push_back(line);
                    break;
                }
            }
        }
        return flow;
    }

    bool WaitForLine(const std::string& line, int count = 1, int timeoutMs = 30000) const {
        return WaitUntil([&] { return ui.Count(line) >= count; }, timeoutMs);
    }

    // "停止" enabled: the automatic loop enables it just after the banner that
    // a test usually waits for.
    bool WaitStopEnabled(int timeoutMs = 30000) const {
        return WaitUntil([this] { return ui.Enabled(kStopButton); }, timeoutMs);
    }

    // Every worker has ended (a single write returned, an automatic loop
    // ended by itself).
    bool WaitWritersDone(int timeoutMs = 60000) const {
        return WaitUntil([] { return !AnyWriterRunning() && WriteThreadHandle.load() == nullptr; },
                         timeoutMs);
    }

    // The write and parameter controls are back (less the per-protocol
    // exceptions) and "停止" is disabled.
    ::testing::AssertionResult ControlsBack() const {
        for (ControlId id : {kComBox, kAutoWriteButton, kProtocolBox, kSingleWriteButton,
                             kChooseBitmapButton, kDisplaySwitchBox, kPathEdit})
            if (!ui.Enabled(id)) return ::testing::AssertionFailure() << "control " << id << " off";
        if (ui.Enabled(kStopButton)) return ::testing::AssertionFailure() << "停止 enabled";
        return ::testing::AssertionSuccess();
    }

    // "单次写入" while the adapter is away: the form box says so, and no write
    // starts.
    ::testing::AssertionResult SingleWriteRefusedForTheLostPort() {
        ui.ClearLog();
        SingleWriteCommand(form);
        const std::vector<std::string> expected{"message Form 串口已断开，请检查串口连接后重试!"};
        if (const auto log = ui.Log(); log != expected)
            return ::testing::AssertionFailure()
                   << "not refused: " << (log.empty() ? "nothing shown" : log.front());
        if (AnyWriterRunning()) return ::testing::AssertionFailure() << "a write started";
        return ::testing::AssertionSuccess();
    }

    // The adapter back at its path: the next "单次写入" reopens the port by
    // itself (one line for the log, no box) and writes the board.
    ::testing::AssertionResult SingleWriteReopensTheRestoredPort() {
        if (platform::SysError e = line.RestoreAdapter())
            return ::testing::AssertionFailure() << e.Text();
        ui.ClearLog();
        SingleWriteCommand(form);
        if (!WaitWritersDone()) return ::testing::AssertionFailure() << "the write does not end";
        const std::string reopened = "notice COM" + std::to_string(comNumber_) + " 串口已重新连接";
        if (!ui.Lines("message").empty() ||
            ui.Lines("notice") != std::vector<std::string>{reopened})
            return ::testing::AssertionFailure() << "told otherwise";
        if (form.job.portOpen.load() != 1 || ui.Banner() != BannerState::Succeeded)
            return ::testing::AssertionFailure() << "not written: " << ui.BannerText();
        return ::testing::AssertionSuccess();
    }

    std::string LinkPath() const { return dir / ("com" + std::to_string(comNumber_)); }
    int ComNumber() const { return comNumber_; }

  private:
    Protocol protocol_;
    int comNumber_;

  public:
    TempDir dir;
    ScopedEnv ports{"VELMORA_PORTS", dir.Path().string()};
    sim::SimLine line;
    RecordingFormSeam ui;
    modbus::CAsyncSerialPort modbusPort;
    hart::tagHartComm hartPort;
    FormState form{ui, modbusPort, hartPort};

  private:
    std::unique_ptr<sim::Board> board_;
    mutable std::mutex eventMutex_;
    std::vector<sim::BoardEvent> events_;
};

}  // namespace velmora::test
