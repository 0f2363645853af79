// A long shift of the automatic loop: hundreds of boards plugged in one after
// another on the simulated line, each with a fault drawn at random, for MODBUS
// and for HART, in process (the loop of the write procedures on a form in
// memory; the fixture's hands react to the banners as an operator would).
//
// Faults, one per board: none; noise before a reply; a pause that splits a
// reply; the board taken away in the middle of its blocks; exception replies
// (MODBUS: "illegal data address" for the blocks, another code for the
// switch); HART response codes 7, 64 and 32 and a communication error; a reply
// dripped out just under the inter-byte gap (MODBUS) or slower than the frame
// wait (HART, whose second attempt then gets through); the adapter lost and
// restored between two boards (the operator stops the run, picks the port
// again and restarts it). A run that a failed board ends is restarted by the
// hands, as the operator would press "自动写入" again.
//
// Checked and printed: the counter equals the boards whose logo the simulated
// board received complete (the counter goes up after the twelfth block, before
// the switch is written), no board is counted twice, resident memory and open descriptors from
// board 100 to the end, the threads left after the ports, the board and the line are gone, and the
// CPU time while the loop waits with no board on the fixture.
//
// Line speeds: MODBUS at 38400 baud, the fastest the form offers; HART with
// the port and the simulated line at 9600 baud instead of 1200, so that 200
// boards take minutes rather than an hour (every wait of the procedures keeps
// its fixed length).
//
// usage: soak_run [modbus boards] [hart boards] [seed]   (default 1000 200 12)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "BmpBuilder.h"
#include "ScopedEnv.h"
#include "hart/tagHartComm.h"
#include "modbus/CAsyncSerialPort.h"
#include "platform/Clock.h"
#include "platform/ManualResetEvent.h"
#include "procedures/ModbusLogoWrite.h"
#include "procedures/WriteCommands.h"
#include "sim/HartBoard.h"
#include "sim/ModbusBoard.h"
#include "sim/SimLine.h"
#include "write/LogoBitmap.h"
#include "write/MemoryFormSeam.h"
#include "write/StatusPanel.h"
#include "write/WriteControl.h"

using namespace velmora;

namespace {

constexpr int kModbusBaud = 38400;
constexpr int kHartSoakBaud = 9600;
constexpr int kSampleFromBoard = 100;  // a shorter shift is sampled half-way

int SampleBoard(int boards) {
    return boards >= 2 * kSampleFromBoard ? kSampleFromBoard : std::max(1, boards / 2);
}

// ---------------------------------------------------------------------------
// What the process holds, from /proc.

struct ProcessFigures {
    long residentKb = 0;
    int descriptors = 0;
    int threads = 0;
};

int CountEntries(const char* directory) {
    int n = 0;
    std::error_code error;
    for (auto it = std::filesystem::directory_iterator(directory, error);
         !error && it != std::filesystem::directory_iterator(); it.increment(error))
        ++n;
    return n;
}

ProcessFigures Sample() {
    ProcessFigures f;
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            status >> f.residentKb;
            break;
        }
        status.ignore(1 << 12, '\n');
    }
    f.descriptors = CountEntries("/proc/self/fd") - 1;  // less the listing's own
    f.threads = CountEntries("/proc/self/task");
    return f;
}

double CpuMs() {
    return 1000.0 * static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

// ---------------------------------------------------------------------------
// Faults.

enum class Fault {
    None,
    Noise,
    SplitReply,
    TakenAway,
    ExceptionLogo,
    ExceptionSwitch,
    WriteProtected,
    NotImplemented,
    Busy,
    CommError,
    Drip,
    AdapterLost,
};

const char* Name(Fault f) {
    switch (f) {
        case Fault::None:
            return "none";
        case Fault::Noise:
            return "noise before a reply";
        case Fault::SplitReply:
            return "pause splitting a reply";
        case Fault::TakenAway:
            return "board taken away mid-write";
        case Fault::ExceptionLogo:
            return "exception 2 on the blocks";
        case Fault::ExceptionSwitch:
            return "exception 6 on the switch";
        case Fault::WriteProtected:
            return "response code 7";
        case Fault::NotImplemented:
            return "response code 64";
        case Fault::Busy:
            return "response code 32, once";
        case Fault::CommError:
            return "communication error 0x82";
        case Fault::Drip:
            return "reply dripped out";
        case Fault::AdapterLost:
            return "adapter lost and restored";
    }
    return "?";
}

std::vector<Fault> FaultsOf(bool hart) {
    if (hart)
        return {Fault::None,           Fault::Noise,          Fault::SplitReply, Fault::TakenAway,
                Fault::WriteProtected, Fault::NotImplemented, Fault::Busy,       Fault::CommError,
                Fault::Drip,           Fault::AdapterLost};
    return {Fault::None,          Fault::Noise,           Fault::SplitReply, Fault::TakenAway,
            Fault::ExceptionLogo, Fault::ExceptionSwitch, Fault::Drip,       Fault::AdapterLost};
}

struct BoardRecord {
    Fault fault = Fault::None;
    int step = 0;  // the block after which a line fault strikes (0: before the first)
    bool succeeded = false;
    bool failed = false;
    int counted = 0;  // counter increments while this board was on the fixture
    bool logoComplete = false;
    int switchOn = 0;  // switch writes of 1 the board received
};

// ---------------------------------------------------------------------------
// The fixture's hands: plug a board in at the grey banner, strike the fault,
// take the board away at its result, note what happened.

class SoakHands : public MemoryFormSeam {
  public:
    SoakHands(sim::SimLine& line, sim::Board& board, bool hart, std::vector<BoardRecord> plan)
        : line_(line),
          board_(board),
          hart_(hart),
          records_(std::move(plan)),
          sampleBoard_(SampleBoard(static_cast<int>(records_.size()))) {}

    void ShowBanner(BannerState state, const std::string& text) override {
        MemoryFormSeam::ShowBanner(state, text);
        std::lock_guard lock(handsMutex_);
        const bool grey = state == BannerState::Idle && text == kTextInsertBoard;
        if (phase_ == Phase::Removed && grey) FinishBoardLocked();
        if (phase_ == Phase::Waiting && grey) {
            BoardRecord& board = records_[current_];
            if (board.fault == Fault::AdapterLost && adapterDoneFor_ != current_) {
                phase_ = Phase::AdapterOut;
                adapterRequest_.Set();
                return;
            }
            BoardCommand("normal");
            line_.SetBoardPresent(true);
            steps_ = 0;
            phase_ = Phase::Writing;
            return;
        }
        if (phase_ != Phase::Writing) return;
        if (state == BannerState::Writing) {
            StrikeBoardFaultLocked();
            if (records_[current_].step == 0) StrikeLineFaultLocked();
            return;
        }
        if (state == BannerState::Succeeded || state == BannerState::Failed) {
            BoardRecord& board = records_[current_];
            (state == BannerState::Succeeded ? board.succeeded : board.failed) = true;
            line_.SetBoardPresent(false);
            phase_ = Phase::Removed;
        }
    }

    void StepProgress() override {
        MemoryFormSeam::StepProgress();
        std::lock_guard lock(handsMutex_);
        if (phase_ != Phase::Writing) return;
        ++steps_;
        if (steps_ == records_[current_].step) StrikeLineFaultLocked();
    }

    void SetText(ControlId id, const std::string& text) override {
        MemoryFormSeam::SetText(id, text);
        if (id != kCounter) return;
        std::lock_guard lock(handsMutex_);
        if (current_ < records_.size()) ++records_[current_].counted;
        ++counter_;
    }

    void OnBoardEvent(const sim::BoardEvent& event) {
        std::lock_guard lock(handsMutex_);
        if (current_ >= records_.size()) return;
        if (event.kind == sim::BoardEvent::Kind::LogoComplete) {
            records_[current_].logoComplete = true;
        }
        if (event.kind == sim::BoardEvent::Kind::SwitchWritten && event.value == 1)
            ++records_[current_].switchOn;
    }

    // The run ended by itself (a failed board): the board in hand is done.
    void RunEnded() {
        std::lock_guard lock(handsMutex_);
        if (phase_ == Phase::Removed || phase_ == Phase::Writing) {
            line_.SetBoardPresent(false);
            FinishBoardLocked();
        }
    }
    // The adapter has been lost and restored, the port opened again.
    void AdapterBack() {
        std::lock_guard lock(handsMutex_);
        adapterDoneFor_ = current_;
        phase_ = Phase::Waiting;
    }

    platform::ManualResetEvent& Done() { return done_; }
    platform::ManualResetEvent& AdapterRequest() { return adapterRequest_; }
    std::vector<BoardRecord> Records() const {
        std::lock_guard lock(handsMutex_);
        return records_;
    }
    int Counter() const {
        std::lock_guard lock(handsMutex_);
        return counter_;
    }
    std::size_t BoardsDone() const {
        std::lock_guard lock(handsMutex_);
        return current_;
    }
    ProcessFigures AtSampleBoard() const {
        std::lock_guard lock(handsMutex_);
        return atSample_;
    }

  private:
    enum class Phase { Waiting, Writing, Removed, AdapterOut, Done };

    void BoardCommand(const std::string& command) {
        std::string reply;
        board_.Command(command, reply);
    }

    void StrikeBoardFaultLocked() {
        switch (records_[current_].fault) {
            case Fault::ExceptionLogo:
                BoardCommand("exception logo 2");
                break;
            case Fault::ExceptionSwitch:
                BoardCommand("exception switch 6");
                break;
            case Fault::WriteProtected:
                BoardCommand("respond 7");
                break;
            case Fault::NotImplemented:
                BoardCommand("respond 64");
                break;
            case Fault::Busy:
                BoardCommand("busy 1");
                break;
            case Fault::CommError:
                BoardCommand("comm-error");
                break;
            default:
                break;
        }
    }

    void StrikeLineFaultLocked() {
        switch (records_[current_].fault) {
            case Fault::Noise:
                line_.NoiseBeforeNextReply({0x13, 0x00, 0x7E, 0x55});
                break;
            // Longer than MODBUS's inter-byte gap; shorter than HART's frame wait.
            case Fault::SplitReply:
                line_.PauseInNextReply(3, hart_ ? 300 : 150);
                break;
            case Fault::TakenAway:
                line_.SetBoardPresent(false);
                break;
            // MODBUS: under the 60 ms gap, the reply still within its time-out.
            // HART: 20 bytes at 45 ms miss the 850 ms frame wait once.
            case Fault::Drip:
                line_.DripNextReply(45);
                break;
            default:
                break;
        }
    }

    void FinishBoardLocked() {
        if (current_ + 1 == static_cast<std::size_t>(sampleBoard_)) {
            atSample_ = Sample();
        }
        ++current_;
        if (current_ == records_.size()) {
            phase_ = Phase::Done;
            RunFlag.store(0);
            done_.Set();
            return;
        }
        phase_ = Phase::Waiting;
    }

    sim::SimLine& line_;
    sim::Board& board_;
    const bool hart_;
    mutable std::mutex handsMutex_;
    std::vector<BoardRecord> records_;
    const int sampleBoard_;
    std::size_t current_ = 0;
    Phase phase_ = Phase::Waiting;
    int steps_ = 0;
    int counter_ = 0;
    std::size_t adapterDoneFor_ = static_cast<std::size_t>(-1);  // the board it was done for
    ProcessFigures atSample_;
    platform::ManualResetEvent done_;
    platform::ManualResetEvent adapterRequest_;
};

bool WorkerRunning() {
    return AnyWriterRunning() || WriteThreadHandle.load() != nullptr;
}

bool WaitWorkerEnded(int timeoutMs) {
    const std::int64_t end = platform::TickMs() + timeoutMs;
    while (WorkerRunning()) {
        if (platform::TickMs() > end) return false;
        platform::SleepMs(5);
    }
    return true;
}

struct Result {
    bool ok = false;
    int boards = 0;
    double wallS = 0;
    double cpuMsPerBoard = 0;
    double idleCpuPercent = 0;
    ProcessFigures atSample, atEnd;
    int threadsBefore = 0, threadsAfter = 0;
    int counter = 0, complete = 0, switchedOn = 0, restarts = 0;
    int countedTwice = 0, countedNotComplete = 0, successNotSwitched = 0;
    std::vector<BoardRecord> records;
};

Result Soak(int protocol, int boards, unsigned seed) {
    Result result;
    const bool hart = protocol == kProtocolHart;
    result.threadsBefore = Sample().threads;
    result.boards = boards;

    std::mt19937 random(seed);
    const std::vector<Fault> faults = FaultsOf(hart);
    std::vector<BoardRecord> plan(static_cast<std::size_t>(boards));
    for (BoardRecord& board : plan) {
        // One board in two or three without a fault, the rest spread evenly.
        const std::size_t draw = random() % (faults.size() + 3);
        board.fault = draw < faults.size() ? faults[draw] : Fault::None;
        board.step = static_cast<int>(random() % 11);  // never the switch's reply
        if (board.fault == Fault::TakenAway) board.step = 1 + static_cast<int>(random() % 10);
    }

    {
        test::TempDir dir;
        test::ScopedEnv env("VELMORA_PORTS", dir.Path().string());
        sim::SimLine line;
        std::unique_ptr<sim::Board> board = hart ? sim::MakeHartBoard() : sim::MakeModbusBoard();
        const int baud = hart ? kHartSoakBaud : kModbusBaud;
        const int characterUs = (hart ? 11 : 10) * 1'000'000 / baud;
        if (platform::SysError e = line.Start(dir / "com1", characterUs)) {
            std::fprintf(stderr, "cannot start the simulated line: %s\n", e.Text().c_str());
            return result;
        }
        line.SetBoardPresent(false);
        SoakHands hands(line, *board, hart, plan);
        board->onEvent = [&hands](const sim::BoardEvent& event) { hands.OnBoardEvent(event); };
        if (!board->Start(line)) {
            std::fprintf(stderr, "the simulated board did not start\n");
            return result;
        }

        modbus::CAsyncSerialPort modbusPort;
        hart::tagHartComm hartPort;
        FormState form(hands, modbusPort, hartPort);
        form.job.protocol = protocol;
        form.job.address = hart ? 0 : 1;
        form.job.displaySwitch = 1;
        hands.ComboAdd(kComBox, "COM1", 1);
        hands.ComboSelectByData(kComBox, 1);
        const std::string bmp = dir / "logo.bmp";
        test::WriteBytes(
            bmp, test::BuildBmp(test::MonoRecipe([](int x, int y) { return (x ^ y) & 1; })));
        hands.SetText(kPathEdit, bmp);
        WriteResult = kResultNone;
        if (!LoadLogo(hands, form.job)) {
            std::fprintf(stderr, "the logo did not load\n");
            return result;
        }
        const auto open = [&] {
            if (!hart) return OpenModbusPort(form, baud, 1);
            return hartPort.Open("COM1") == 1 && hartPort.SetCommParams(baud, 8, 0, 1) == 1;
        };
        if (!open()) {
            std::fprintf(stderr, "cannot open the port\n");
            return result;
        }
        form.job.portOpen = 1;

        const std::int64_t startNs = platform::MonotonicNs();
        const double startCpu = CpuMs();
        AutoWriteCommand(form);
        const std::int64_t limitMs = std::int64_t{boards} * (hart ? 30'000 : 10'000);
        bool finished = true;
        while (!hands.Done().Wait(10)) {
            if ((platform::MonotonicNs() - startNs) / 1'000'000 > limitMs) {
                std::fprintf(stderr, "the shift did not end within %lld s\n",
                             static_cast<long long>(limitMs / 1000));
                finished = false;
                break;
            }
            if (hands.AdapterRequest().IsSet()) {
                hands.AdapterRequest().Reset();
                line.LoseAdapter();
                platform::SleepMs(300);  // the loop's probes meet a port that has gone
                if (platform::SysError e = line.RestoreAdapter())
                    std::fprintf(stderr, "adapter not restored: %s\n", e.Text().c_str());
                RunFlag.store(0);
                if (!WaitWorkerEnded(10'000)) break;
                if (!open()) std::fprintf(stderr, "the port did not open again\n");
                hands.AdapterBack();
                ++result.restarts;
                AutoWriteCommand(form);
                continue;
            }
            if (!WorkerRunning()) {
                hands.RunEnded();
                if (hands.Done().IsSet()) break;
                ++result.restarts;
                AutoWriteCommand(form);
            }
        }
        if (finished) {
            result.wallS = (platform::MonotonicNs() - startNs) / 1e9;
            result.cpuMsPerBoard = (CpuMs() - startCpu) / boards;
            result.atSample = hands.AtSampleBoard();
            result.atEnd = Sample();
        }
        WaitWorkerEnded(10'000);

        // The loop waiting with no board: nothing may spin.
        if (finished) {
            AutoWriteCommand(form);
            platform::SleepMs(500);
            const double idleStart = CpuMs();
            platform::SleepMs(5000);
            result.idleCpuPercent = (CpuMs() - idleStart) / 5000.0 * 100.0;
            RunFlag.store(0);
            WaitWorkerEnded(10'000);
        }
        StopWritersForDestroy(form);
        modbusPort.Close();
        hartPort.Close();
        board->Stop();
        line.Stop();

        result.records = hands.Records();
        result.counter = hands.Counter();
        result.ok = finished;
    }
    result.threadsAfter = Sample().threads;

    for (const BoardRecord& r : result.records) {
        result.complete += r.logoComplete;
        result.switchedOn += r.logoComplete && r.switchOn >= 1;
        result.countedTwice += r.counted > 1;
        result.countedNotComplete += r.counted != (r.logoComplete ? 1 : 0);
        result.successNotSwitched += r.succeeded && !(r.logoComplete && r.switchOn >= 1);
    }
    return result;
}

bool Print(const char* title, const Result& r, bool hart) {
    std::printf("%s: %d boards in %.0f s (%.2f s a board), %d restarts of the run\n", title,
                r.boards, r.wallS, r.wallS / std::max(r.boards, 1), r.restarts);
    for (Fault f : FaultsOf(hart)) {
        int n = 0, ok = 0, failed = 0;
        for (const BoardRecord& b : r.records) {
            if (b.fault != f) continue;
            ++n;
            ok += b.succeeded;
            failed += b.failed;
        }
        std::printf("  %-30s %4d boards: %4d written, %4d reported failed\n", Name(f), n, ok,
                    failed);
    }
    const bool countOk = r.counter == r.complete;
    std::printf(
        "  counter %d, boards that received the whole logo %d: %s (%d of them also\n"
        "  switched on)\n",
        r.counter, r.complete, countOk ? "equal" : "DIFFERENT", r.switchedOn);
    std::printf(
        "  boards counted twice %d; counted but logo not complete, or the reverse, %d;\n"
        "  success banner without logo and switch on the board %d\n",
        r.countedTwice, r.countedNotComplete, r.successNotSwitched);
    for (std::size_t i = 0; i < r.records.size(); ++i) {
        const BoardRecord& b = r.records[i];
        if (b.counted != (b.logoComplete ? 1 : 0))
            std::printf("    board %zu (%s after block %d): counted %d, logo %s, %s\n", i + 1,
                        Name(b.fault), b.step, b.counted,
                        b.logoComplete ? "complete" : "incomplete",
                        b.succeeded ? "written" : "reported failed");
    }
    std::printf("  resident memory at board %d / at the end: %ld / %ld kB (%+ld kB)\n",
                SampleBoard(r.boards), r.atSample.residentKb, r.atEnd.residentKb,
                r.atEnd.residentKb - r.atSample.residentKb);
    std::printf("  open descriptors at board %d / at the end: %d / %d\n", SampleBoard(r.boards),
                r.atSample.descriptors, r.atEnd.descriptors);
    std::printf("  threads before / after (ports, board and line gone): %d / %d\n", r.threadsBefore,
                r.threadsAfter);
    std::printf(
        "  CPU (whole process, board and line included): %.1f ms a board; "
        "%.2f %% while the loop waits 5 s with no board\n",
        r.cpuMsPerBoard, r.idleCpuPercent);
    return r.ok && countOk && r.countedTwice == 0 && r.countedNotComplete == 0 &&
           r.successNotSwitched == 0 && r.atSample.descriptors == r.atEnd.descriptors &&
           r.threadsAfter == r.threadsBefore;
}

}  // namespace

int main(int argc, char** argv) {
    const int modbusBoards = argc > 1 ? std::max(0, std::atoi(argv[1])) : 1000;
    const int hartBoards = argc > 2 ? std::max(0, std::atoi(argv[2])) : 200;
    const unsigned seed = argc > 3 ? static_cast<unsigned>(std::atoi(argv[3])) : 12;
    std::printf(
        "Soak of the automatic loop, seed %u. MODBUS at %d baud; HART port and simulated\n"
        "line at %d baud (not HART's 1200: a faster line for a shorter shift).\n\n",
        seed, kModbusBaud, kHartSoakBaud);
    std::fflush(stdout);
    bool ok = true;
    if (modbusBoards > 0) {
        ok = Print("MODBUS", Soak(kProtocolModbus, modbusBoards, seed), false) && ok;
        std::fflush(stdout);
    }
    if (hartBoards > 0) ok = Print("HART", Soak(kProtocolHart, hartBoards, seed), true) && ok;
    std::printf("\n%s\n", ok ? "soak passed" : "SOAK FAILED");
    return ok ? 0 : 1;
}
