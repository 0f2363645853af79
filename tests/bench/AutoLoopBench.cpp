// The automatic loop writing boards plugged in one after another, for MODBUS
// and for HART, in process: the loop of the write procedures on a form in
// memory, the simulated line and board at the line's pace. Each board is taken
// away as soon as its success banner shows, and the next one is plugged in
// right after the grey "请插入新板卡... ..." banner that follows.
//
// Printed: boards written per hour beside the ideal that the fixed constants
// allow, and the time from plugging a board in to its first logo request
// reaching the board; each protocol runs twice, with the record of boards
// off and on (a SQLite file in the run's directory), and the two rates are
// set side by side.
//
// usage: auto_loop_bench [modbus boards] [hart boards]   (default 10 and 3)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "BenchJob.h"
#include "BmpBuilder.h"
#include "ScopedEnv.h"
#include "hart/tagHartComm.h"
#include "modbus/CAsyncSerialPort.h"
#include "platform/Clock.h"
#include "platform/ManualResetEvent.h"
#include "platform/Thread.h"
#include "procedures/BoardRecorder.h"
#include "procedures/BoardWriteRecord.h"
#include "procedures/ModbusLogoWrite.h"
#include "procedures/WriteCommands.h"
#include "records/Recorder.h"
#include "records/SqliteRecordStore.h"
#include "sim/HartBoard.h"
#include "sim/ModbusBoard.h"
#include "sim/SimLine.h"
#include "write/LogoBitmap.h"
#include "write/MemoryFormSeam.h"
#include "write/StatusPanel.h"
#include "write/WriteControl.h"

using namespace velmora;

namespace {

using Bytes = std::vector<std::uint8_t>;

// ---------------------------------------------------------------------------
// The ideal: what the fixed constants of the procedures and the line allow.

// MODBUS at 9600 baud, 8N1: 10 bits a character.
constexpr double kModbusCharMs = 10.0 / 9600 * 1000;
constexpr int kModbusInterByteMs = 60;
constexpr int kModbusProbeTimeoutMs = 200;
// HART at 1200 baud, 8O1: 11 bits a character.
constexpr double kHartCharMs = 11.0 / 1200 * 1000;
constexpr int kHartPreambleWaitMs = 200;
constexpr int kHartCommandPauseMs = 50;

constexpr int kPauseAfterBlocksMs = 50;
constexpr int kPauseAfterSwitchMs = 30;
constexpr int kPauseAfterEmptyProbeMs = 100;

// The transmission hold of a MODBUS request: the characters and 0.6 of one.
double ModbusHoldMs(int bytes) {
    return (bytes + 0.6) * kModbusCharMs;
}

// The silence before a request under the reply-end rule "length".
constexpr double kModbusFrameSilenceMs = 3.5 * kModbusCharMs;

// One answered MODBUS exchange under "gap": the request's hold, the reply at
// the line's pace, and the inter-byte time-out that ends it. Under "length":
// the request and the reply at the line's pace, then the silence.
double ModbusExchangeMs(int requestBytes, int replyBytes, bool length = false) {
    if (length) return (requestBytes + replyBytes) * kModbusCharMs + kModbusFrameSilenceMs;
    return ModbusHoldMs(requestBytes) + replyBytes * kModbusCharMs + kModbusInterByteMs;
}

struct Ideal {
    double cycleMs;       // plug-in to the grey banner after the board is taken away
    double firstBlockMs;  // plug-in (at the grey banner) to the first block request's last byte
                          // reaching the board
};

// Pause after the empty probe, presence probe (8 -> 7 bytes), identification
// (8 -> 13), twelve blocks (75 -> 8), pause, switch (11 -> 8), pause, then the
// removal probe and one empty probe, each unanswered (hold + 200 ms).
Ideal ModbusIdeal(bool length = false) {
    const double toFirstBlock =
        kPauseAfterEmptyProbeMs + ModbusExchangeMs(8, 7, length) + ModbusExchangeMs(8, 13, length);
    const double cycle = toFirstBlock + 12 * ModbusExchangeMs(75, 8, length) + kPauseAfterBlocksMs +
                         ModbusExchangeMs(11, 8, length) + kPauseAfterSwitchMs +
                         2 * (ModbusHoldMs(8) + kModbusProbeTimeoutMs);
    return {cycle, toFirstBlock + 75 * kModbusCharMs};
}

// One answered HART exchange: the request, the reply, and the pause of every
// command. Frames with 5 preambles each way; the board answers at once.
double HartExchangeMs(int requestBytes, int replyBytes) {
    return (requestBytes + replyBytes) * kHartCharMs + kHartCommandPauseMs;
}

// Pause after the empty poll, command 0 (10 -> 24 bytes at revision 5), twelve
// blocks (82 -> 20), pause, switch (18 -> 20), pause, then the removal poll
// and one empty poll, each unanswered (hold of 10.5 characters, 200 ms
// waiting for a preamble, the command's pause).
Ideal HartIdeal() {
    const double toFirstBlock = kPauseAfterEmptyProbeMs + HartExchangeMs(10, 24);
    const double unanswered = 10.5 * kHartCharMs + kHartPreambleWaitMs + kHartCommandPauseMs;
    const double cycle = toFirstBlock + 12 * HartExchangeMs(82, 20) + kPauseAfterBlocksMs +
                         HartExchangeMs(18, 20) + kPauseAfterSwitchMs + 2 * unanswered;
    return {cycle, toFirstBlock + 82 * kHartCharMs};
}

// ---------------------------------------------------------------------------
// The fixture's hands: a form that plugs boards in and takes them away as the
// banners change, and notes the moments.

class FixtureHands : public MemoryFormSeam {
  public:
    FixtureHands(sim::SimLine& line, int boards) : line_(line), boards_(boards) {}

    void ShowBanner(BannerState state, const std::string& text) override {
        MemoryFormSeam::ShowBanner(state, text);
        std::lock_guard lock(handsMutex_);
        const bool grey = state == BannerState::Idle && text == kTextInsertBoard;
        if (state == BannerState::Failed) {
            failure_ = text;
            Finish();
            return;
        }
        switch (phase_) {
            case Phase::Empty:
                // The loop shows the grey banner once before its first probe;
                // the board goes in after an empty probe, as every later one.
                if (grey && ++greyBanners_ == 2) PlugInLocked();
                break;
            case Phase::Writing:
                if (state == BannerState::Succeeded) {
                    line_.SetBoardPresent(false);
                    phase_ = Phase::Removed;
                }
                break;
            case Phase::Removed:
                if (!grey) break;
                greyNs_.push_back(platform::MonotonicNs());
                if (static_cast<int>(greyNs_.size()) < boards_)
                    PlugInLocked();
                else
                    Finish();
                break;
            case Phase::Done:
                break;
        }
    }

    platform::ManualResetEvent& Done() { return done_; }

    struct Board {
        std::int64_t pluggedNs;
        std::size_t receivedBefore;  // bytes the board had received before
        std::optional<std::int64_t> greyNs;
    };
    std::vector<Board> Boards() const {
        std::lock_guard lock(handsMutex_);
        std::vector<Board> boards;
        for (std::size_t i = 0; i < pluggedNs_.size(); ++i) {
            boards.push_back({pluggedNs_[i], receivedBefore_[i], std::nullopt});
            if (i < greyNs_.size()) boards.back().greyNs = greyNs_[i];
        }
        return boards;
    }
    std::string Failure() const {
        std::lock_guard lock(handsMutex_);
        return failure_;
    }

  private:
    enum class Phase { Empty, Writing, Removed, Done };

    void PlugInLocked() {
        receivedBefore_.push_back(line_.ReceivedBytes().size());
        pluggedNs_.push_back(platform::MonotonicNs());
        line_.SetBoardPresent(true);
        phase_ = Phase::Writing;
    }
    void Finish() {
        phase_ = Phase::Done;
        RunFlag.store(0);
        done_.Set();
    }

    sim::SimLine& line_;
    const int boards_;
    mutable std::mutex handsMutex_;
    Phase phase_ = Phase::Empty;
    int greyBanners_ = 0;
    std::vector<std::int64_t> pluggedNs_;
    std::vector<std::size_t> receivedBefore_;
    std::vector<std::int64_t> greyNs_;
    std::string failure_;
    platform::ManualResetEvent done_;
};

// Watches the bytes reaching the board for the first logo block after each
// plug-in, every millisecond.
class FirstBlockWatch {
  public:
    // pattern: the request's bytes up to the block offset 0; requestTail: how
    // many bytes follow the pattern to the end of the request.
    FirstBlockWatch(sim::SimLine& line, FixtureHands& hands, Bytes pattern, std::size_t requestTail)
        : line_(line), hands_(hands), pattern_(std::move(pattern)), tail_(requestTail) {
        thread_.Start([this] { Run(); });
    }
    ~FirstBlockWatch() {
        stop_.Set();
        thread_.Join();
    }
    // Milliseconds from plug-in to the first block, per board that got one.
    std::vector<double> DelaysMs() {
        std::lock_guard lock(mutex_);
        return delaysMs_;
    }

  private:
    void Run() {
        while (!stop_.Wait(1)) {
            const auto boards = hands_.Boards();
            std::lock_guard lock(mutex_);
            if (delaysMs_.size() >= boards.size()) continue;
            const Board& board = boards[delaysMs_.size()];
            const Bytes bytes = line_.ReceivedBytes();
            const auto from = bytes.begin() + static_cast<std::ptrdiff_t>(board.receivedBefore);
            const auto at = std::search(from, bytes.end(), pattern_.begin(), pattern_.end());
            if (at == bytes.end() ||
                static_cast<std::size_t>(bytes.end() - at) < pattern_.size() + tail_)
                continue;
            delaysMs_.push_back((platform::MonotonicNs() - board.pluggedNs) / 1e6);
        }
    }
    using Board = FixtureHands::Board;

    sim::SimLine& line_;
    FixtureHands& hands_;
    const Bytes pattern_;
    const std::size_t tail_;
    std::mutex mutex_;
    std::vector<double> delaysMs_;
    platform::ManualResetEvent stop_;
    platform::Thread thread_;
};

// ---------------------------------------------------------------------------

struct Figures {
    bool ok = false;
    std::size_t recordedRows = 0;
    double hookUs = 0;  // the record's cost on the write thread, per board
    std::vector<double> cyclesMs;
    std::vector<double> firstBlockMs;
};

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}
double Max(const std::vector<double>& values) {
    return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}
double Mean(const std::vector<double>& values) {
    double sum = 0;
    for (double v : values)
        sum += v;
    return values.empty() ? 0 : sum / values.size();
}

Figures RunLoop(int protocol, int boards, bool record,
                modbus::ReplyEndRule replyEnd = modbus::ReplyEndRule::Gap) {
    Figures figures;
    test::TempDir dir;
    test::ScopedEnv env("VELMORA_PORTS", dir.Path().string());
    const bool hart = protocol == kProtocolHart;

    sim::SimLine line;
    std::unique_ptr<sim::Board> board = hart ? sim::MakeHartBoard() : sim::MakeModbusBoard();
    // One character: 11 bits at 1200 baud (8O1), 10 bits at 9600 baud (8N1).
    const int characterUs = hart ? 11 * 1'000'000 / 1200 : 10 * 1'000'000 / 9600;
    if (platform::SysError e = line.Start(dir / "com1", characterUs)) {
        std::fprintf(stderr, "cannot start the simulated line: %s\n", e.Text().c_str());
        return figures;
    }
    line.SetBoardPresent(false);
    if (!board->Start(line)) {
        std::fprintf(stderr, "the simulated board did not start\n");
        return figures;
    }

    FixtureHands hands(line, boards);
    modbus::CAsyncSerialPort modbusPort;
    modbusPort.replyEnd = replyEnd;
    hart::tagHartComm hartPort;
    FormState form(hands, modbusPort, hartPort);
    if (!test::PrepareBenchJob(form, protocol, dir.Path())) return figures;
    const bool opened = hart ? hartPort.Open("COM1") == 1 : OpenModbusPort(form, 9600, 1);
    if (!opened) {
        std::fprintf(stderr, "cannot open the port\n");
        return figures;
    }
    form.job.portOpen = 1;

    // The first block: MODBUS Write Multiple Registers of 33 registers to the
    // type 970 logo register, offset 0; HART command 199 with 68 bytes, 0x04
    // 0x17, offset 0.
    Bytes pattern = hart ? Bytes{199, 68, 0x04, 0x17, 0x00, 0x00}
                         : Bytes{1, 0x10, 0x04, 0x16, 0x00, 33, 66, 0x00, 0x00};
    const std::size_t tail = hart ? 64 + 1 : 64 + 2;  // logo bytes, then check byte or CRC
    std::unique_ptr<records::Recorder> recorder;
    std::optional<BoardRecorder> boardRecorder;
    if (record) {
        records::RecorderSettings settings;
        settings.localPath = dir / "records.sqlite";
        settings.origin = {"bench", "auto_loop_bench", "2.0"};
        recorder = std::make_unique<records::Recorder>(settings);
        boardRecorder.emplace(*recorder);
        form.observers.Add(&*boardRecorder);
    }
    {
        FirstBlockWatch watch(line, hands, pattern, tail);
        AutoWriteCommand(form);
        const int limitMs = boards * (hart ? 60'000 : 20'000);
        if (!hands.Done().Wait(limitMs))
            std::fprintf(stderr, "the run did not end within %d s\n", limitMs / 1000);
        StopWritersForDestroy(form);
        platform::SleepMs(20);  // the watch sees the last board's blocks
        figures.firstBlockMs = watch.DelaysMs();
    }
    if (recorder) {
        // What the write thread itself pays per board: the row made and queued.
        constexpr int kRows = 200;
        const std::int64_t start = platform::MonotonicNs();
        for (int i = 0; i < kRows; ++i) {
            const BoardWriteRecord row(form);
        }
        figures.hookUs = (platform::MonotonicNs() - start) / 1e3 / kRows;
        form.observers.Remove(&*boardRecorder);
        recorder->Finish();
        records::SqliteRecordStore store(dir / "records.sqlite");
        std::vector<records::StoredRow> rows;
        store.Select({}, rows);
        figures.recordedRows = rows.size() - kRows;  // the run's boards
    }
    modbusPort.Close();
    hartPort.Close();
    board->Stop();
    line.Stop();

    if (!hands.Failure().empty()) {
        std::fprintf(stderr, "a board failed: %s\n", hands.Failure().c_str());
        return figures;
    }
    for (const FixtureHands::Board& b : hands.Boards())
        if (b.greyNs) figures.cyclesMs.push_back((*b.greyNs - b.pluggedNs) / 1e6);
    figures.ok = static_cast<int>(figures.cyclesMs.size()) == boards;
    return figures;
}

double PerHour(double cycleMs) {
    return cycleMs > 0 ? 3'600'000.0 / cycleMs : 0;
}

void PrintProtocol(const char* title, const Figures& f, const std::vector<Ideal>& ideals,
                   const std::vector<const char*>& idealNames) {
    const double mean = Mean(f.cyclesMs);
    std::printf("%s, %zu boards\n", title, f.cyclesMs.size());
    std::printf("  cycle per board, median / max         %9.1f / %.1f ms\n", Median(f.cyclesMs),
                Max(f.cyclesMs));
    std::printf("  boards per hour (mean cycle %.1f ms)  %9.0f\n", mean, PerHour(mean));
    for (std::size_t i = 0; i < ideals.size(); ++i)
        std::printf("  ideal %-28s %9.0f per hour (cycle %.1f ms)   measured/ideal %.3f\n",
                    idealNames[i], PerHour(ideals[i].cycleMs), ideals[i].cycleMs,
                    PerHour(mean) / PerHour(ideals[i].cycleMs));
    std::printf("  plug-in to first logo request, median / max %7.1f / %.1f ms over %zu boards\n",
                Median(f.firstBlockMs), Max(f.firstBlockMs), f.firstBlockMs.size());
    for (std::size_t i = 0; i < ideals.size(); ++i)
        std::printf("    ideal %-26s %9.1f ms\n", idealNames[i], ideals[i].firstBlockMs);
}

}  // namespace

// Boards per hour with the record off and on (by the mean and by the median
// cycle, which a stray slow board on a busy machine moves less), and what the
// record costs the write thread per board.
void PrintRecordCost(const Figures& off, const Figures& on, const char* which) {
    std::printf("  record on against the run with the record off %s:\n", which);
    const double offMedian = PerHour(Median(off.cyclesMs));
    const double onMedian = PerHour(Median(on.cyclesMs));
    std::printf(
        "  by the median cycle: record off %9.0f per hour, on %9.0f per hour: on/off %.4f\n",
        offMedian, onMedian, onMedian / offMedian);
    std::printf("  the record on the write thread: %.1f us per board, %.5f %% of a cycle\n",
                on.hookUs, on.hookUs / 1e3 / Mean(on.cyclesMs) * 100);
    const double offRate = PerHour(Mean(off.cyclesMs));
    const double onRate = PerHour(Mean(on.cyclesMs));
    std::printf(
        "  record off %9.0f per hour, on %9.0f per hour (%zu rows of the run): on/off %.4f (%+.2f "
        "%%)\n",
        offRate, onRate, on.recordedRows, onRate / offRate, (onRate / offRate - 1) * 100);
}

int main(int argc, char** argv) {
    const int modbusBoards = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    const int hartBoards = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    std::printf(
        "Automatic loop, switch ON: each board taken away at its success banner, the\n"
        "next plugged in at the grey banner that follows (cycle = plug-in to that\n"
        "banner; ideal = line times, inter-byte gaps, reply waits of the two\n"
        "unanswered probes and the fixed pauses, the 100 ms empty-probe pause included)\n"
        "first logo request = complete block 0 request received by the board (1 ms polling)\n\n");

    // Off, on, off again: the first run of the process tends to be the slowest,
    // so the record is set against both runs without it.
    const Figures modbusOff = RunLoop(kProtocolModbus, modbusBoards, false);
    const Figures modbus = RunLoop(kProtocolModbus, modbusBoards, true);
    const Figures modbusOffAgain = RunLoop(kProtocolModbus, modbusBoards, false);
    if (!modbusOff.ok || !modbus.ok || !modbusOffAgain.ok) return 1;
    PrintProtocol("MODBUS 9600 baud, record on", modbus, {ModbusIdeal()}, {""});
    PrintRecordCost(modbusOff, modbus, "before it");
    PrintRecordCost(modbusOffAgain, modbus, "after it");
    std::printf("\n");
    const Figures length =
        RunLoop(kProtocolModbus, modbusBoards, false, modbus::ReplyEndRule::Length);
    if (!length.ok) return 1;
    PrintProtocol("MODBUS 9600 baud, reply end length, record off", length, {ModbusIdeal(true)},
                  {""});
    const double gapRate =
        PerHour(Mean(modbusOff.cyclesMs) / 2 + Mean(modbusOffAgain.cyclesMs) / 2);
    std::printf("  length against gap (record off): %.3f times the boards per hour (ideal %.3f)\n",
                PerHour(Mean(length.cyclesMs)) / gapRate,
                ModbusIdeal().cycleMs / ModbusIdeal(true).cycleMs);
    std::printf("\n");
    const Figures hartOff = RunLoop(kProtocolHart, hartBoards, false);
    const Figures hart = RunLoop(kProtocolHart, hartBoards, true);
    const Figures hartOffAgain = RunLoop(kProtocolHart, hartBoards, false);
    if (!hartOff.ok || !hart.ok || !hartOffAgain.ok) return 1;
    PrintProtocol("HART 1200 baud, record on", hart, {HartIdeal()}, {""});
    PrintRecordCost(hartOff, hart, "before it");
    PrintRecordCost(hartOffAgain, hart, "after it");
    return 0;
}
