// A whole shift of a line, with the faults a shift brings: eight fixtures, six
// MODBUS at 9600 baud and two HART at 1200, run as two gangs of velmora-cli
// (a gang writes one protocol), each fixture a velmora-board-sim on a
// pseudo-terminal at the line's pace. A board is plugged in when its station
// shows the grey "请插入新板卡... ..." banner and taken off when the station
// reports it, as an operator at each fixture would. Every board is recorded
// to a PostgreSQL server of the soak's own (the rows wait in the bench's
// records.sqlite while it is away) and every station traces its wire.
//
// The faults, spread over the run on a schedule (each at least once in three
// minutes, every kind once more for each further three minutes):
//   pull      a board taken off at a random moment of its write
//   adapter   a fixture's USB adapter pulled and put back 5 s later
//   kill      a station killed with SIGKILL (a gang's station while there is
//             one, else a lone one); the operator takes its board off and
//             starts that station again (a velmora-cli of its own). A kill
//             waits for a full spool to be freed: the rows a station keeps in
//             memory for a full disk go with its process.
//   postgres  the record's server stopped for 6 s and started again
//   spool     the file system of the bench's records.sqlite full for 12 s
//             (the file's log checkpointed and cut first, so that the next
//             rows need new space)
//   trace     the file system of the traces full for 8 s
//   noise     a board answering garbage (bytes in front of a reply)
// The two full file systems are small tmpfs mounts, filled with a ballast
// file; where mounting is not permitted those two faults are skipped, with a
// note.
//
// What is judged at the end, and printed (exit status 0 only when all holds):
//   - Each time a board is plugged in begins one cycle of its fixture, which
//     lasts to the next plug-in. A record belongs to the cycle its written_at
//     falls in. A board "received" in a cycle when its simulator said "logo
//     complete" and "switch 1" in it, the logo file holding the bitmap's dots.
//     A cycle holds at most one record; a record that says written is of a
//     cycle whose board received; a board that received has exactly one
//     record, which says written (result 0). A board in hand at a fault (the
//     board pulled, noise before its reply, its adapter pulled, its station
//     killed: the cycle is "in doubt") may instead have one failed record,
//     since the fault can cut the last reply after the board took it or end
//     the station that had it; a board of a lone station killed (no
//     supervisor left to tell of it) may have none. A board that failed with
//     no fault of the soak's (the line itself: a loaded machine can hold a
//     simulator's byte past a reply's gap) is in doubt as well, each one
//     named; more than 5 % of the boards so is a fault.
//   - The board events each port told (stations and supervisors) match its
//     records, written and failed; each gang's gang_end and each lone
//     station's end event match the board events of its stream.
//   - The bench's records.sqlite holds the same rows as the server, its
//     outbox empty.
//   - Each process's VmRSS grows at most 1 MB and its descriptors do not grow
//     from the end of its warm-up to the end of the run. It is first measured
//     after the warm-up (40 s, a minute in longer runs; 25 s after a later
//     start) at a moment 6 s or more from any fault, as an adapter away closes
//     descriptors; a gang's supervisor makes its record with the first board
//     a station loses, and is measured again from then. A process measured
//     for less than 30 s is listed, not judged.
//   - No station stalls, every process ends, none is left behind.
//
// usage: shift_soak [minutes] [seed]   (default 120 minutes, a seed of the time)
#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <unistd.h>

#include <sqlite3.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "BmpBuilder.h"
#include "PostgresServer.h"
#include "ScopedEnv.h"
#include "platform/ChildProcess.h"
#include "platform/Clock.h"
#include "platform/ManualResetEvent.h"
#include "platform/TerminationSignals.h"
#include "records/RecordFilter.h"
#include "records/RecordTime.h"
#include "records/SqliteRecordStore.h"

using namespace velmora;
using Json = nlohmann::json;
namespace fs = std::filesystem;

namespace {

constexpr int kModbusFixtures = 6;
constexpr int kHartFixtures = 2;
constexpr int kStartMs = 10'000;
constexpr int kSampleEveryMs = 5'000;
// A station that has not ended a board for this long, with its board on the
// fixture and its adapter in place, has stalled (a HART board takes 14 s).
constexpr int kStallMs = 120'000;
// How long the stations may take to end once asked, boards in hand finished.
constexpr int kStopMs = 150'000;
// A process is judged for memory and descriptors over at least this long.
constexpr int kJudgedSpanMs = 30'000;
constexpr long kRssGrowthKb = 1024;
constexpr int kUnforcedPercent = 5;
// A process is first measured this long after the last fault was undone.
constexpr int kQuietMs = 6'000;
constexpr const char* kIdleText = "请插入新板卡... ...";

bool LogoDot(int x, int y) {
    return x == 0 || y == 0 || x == 127 || y == 47 || x == y * 2 || (x == 77 && y == 5) ||
           (x == 3 && y == 40);
}

// The binary PBM the simulator writes of a logo holding LogoDot's dots.
std::string ExpectedPbm() {
    std::string pbm = "P4\n128 48\n";
    for (int y = 0; y < 48; ++y)
        for (int byte = 0; byte < 16; ++byte) {
            unsigned char bits = 0;
            for (int b = 0; b < 8; ++b)
                if (LogoDot(byte * 8 + b, y)) bits |= static_cast<unsigned char>(0x80 >> b);
            pbm.push_back(static_cast<char>(bits));
        }
    return pbm;
}

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// ---------------------------------------------------------------- processes

struct ProcessInfo {
    int pid = 0;
    int parent = 0;
    std::vector<std::string> args;
};

std::vector<ProcessInfo> Processes() {
    std::vector<ProcessInfo> all;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        ProcessInfo p;
        p.pid = std::stoi(name);
        const std::string stat = ReadText(entry.path() / "stat");
        const std::size_t close = stat.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream fields(stat.substr(close + 2));
        std::string state;
        fields >> state >> p.parent;
        if (state == "Z") continue;  // ended, only not yet reaped
        const std::string cmdline = ReadText(entry.path() / "cmdline");
        std::string arg;
        for (char c : cmdline) {
            if (c == '\0') {
                p.args.push_back(arg);
                arg.clear();
            } else {
                arg.push_back(c);
            }
        }
        all.push_back(std::move(p));
    }
    return all;
}

bool Names(const ProcessInfo& p, const std::string& option, const std::string& value) {
    for (std::size_t i = 0; i + 1 < p.args.size(); ++i)
        if (p.args[i] == option && p.args[i + 1] == value) return true;
    return false;
}

long RssKb(int pid) {
    std::istringstream status(ReadText("/proc/" + std::to_string(pid) + "/status"));
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

int DescriptorCount(int pid) {
    std::error_code error;
    int count = 0;
    for (fs::directory_iterator it("/proc/" + std::to_string(pid) + "/fd", error), end;
         !error && it != end; it.increment(error))
        ++count;
    return error ? -1 : count;
}

// --------------------------------------------------------------- file systems

// A small tmpfs mounted for the run and taken away after it.
class TmpfsMount {
  public:
    bool Mount(const fs::path& where, int megabytes, std::string& why) {
        fs::create_directories(where);
        const std::string options = "size=" + std::to_string(megabytes) + "m,mode=0777";
        if (::mount("tmpfs", where.c_str(), "tmpfs", 0, options.c_str()) != 0) {
            why = std::strerror(errno);
            return false;
        }
        where_ = where;
        return true;
    }
    ~TmpfsMount() { Unmount(); }
    void Unmount() {
        if (where_.empty()) return;
        if (::umount(where_.c_str()) != 0) ::umount2(where_.c_str(), MNT_DETACH);
        where_.clear();
    }
    bool Mounted() const { return !where_.empty(); }

  private:
    fs::path where_;
};

// Writes a ballast file until the file system is full; true when it is.
bool FillUp(const fs::path& ballast) {
    const int fd = ::open(ballast.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) return false;
    std::vector<char> zeros(1 << 20, 0);
    bool full = false;
    for (std::size_t chunk : {std::size_t{1} << 20, std::size_t{4096}, std::size_t{1}}) {
        for (;;) {
            if (::write(fd, zeros.data(), chunk) < 0) {
                full = errno == ENOSPC;
                break;
            }
        }
    }
    ::close(fd);
    return full;
}

// Checkpoints a SQLite file in WAL mode and truncates its log.
bool TruncateLog(const fs::path& file) {
    sqlite3* db = nullptr;
    bool done = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
    if (done) {
        sqlite3_busy_timeout(db, 2000);
        done = sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr) ==
               SQLITE_OK;
    }
    sqlite3_close(db);
    return done;
}

// ------------------------------------------------------------------ the line

enum class FaultKind { kPull, kAdapter, kKill, kPostgres, kSpool, kTrace, kNoise };

const char* FaultName(FaultKind kind) {
    switch (kind) {
        case FaultKind::kPull:
            return "pull";
        case FaultKind::kAdapter:
            return "adapter";
        case FaultKind::kKill:
            return "kill";
        case FaultKind::kPostgres:
            return "postgres";
        case FaultKind::kSpool:
            return "spool";
        case FaultKind::kTrace:
            return "trace";
        case FaultKind::kNoise:
            return "noise";
    }
    return "?";
}

struct Fault {
    FaultKind kind = FaultKind::kPull;
    std::int64_t dueMs = 0;
    enum class State { kPending, kArmed, kActive, kRecovering, kDone } state = State::kPending;
    int port = 0;  // the fixture's COM number, 0 for none
    std::int64_t startedMs = 0;
    std::int64_t holdUntilMs = 0;  // adapter, postgres, spool, trace: when it is undone
    int writtenBefore = 0;         // the port's boards written when it was undone
    // trace: each trace's size when it was undone, looked at again then.
    std::map<std::string, std::uintmax_t> traceSizes;
    std::int64_t lookAgainMs = 0;
    std::string what;
    std::string outcome;
    bool ok = true;
    bool skipped = false;
};

struct Cycle {
    std::int64_t insertedUtcMs = 0;
    bool logoComplete = false;
    bool logoRight = true;
    bool switchOn = false;
    std::string doubt;  // the fault that met its board, if any
    bool lone = false;  // its lone station was killed with it in hand
    int recordsWritten = 0;
    int recordsFailed = 0;
    bool Received() const { return logoComplete && switchOn && logoRight; }
};

struct StationRun;

struct Fixture {
    int com = 0;
    bool hart = false;
    std::string name;
    platform::ChildProcess sim;
    bool simEnded = false;
    std::string logoOut;
    bool present = false;
    bool adapterLost = false;
    std::vector<Cycle> cycles;
    int acknowledged = 0;       // inserts the simulator has answered
    StationRun* run = nullptr;  // the process that serves it
    bool inHand = false;
    int progress = 0;
    int toldWritten = 0;
    int toldFailed = 0;
    int writtenAfterWarmUp = 0;
    std::int64_t restartAtMs = -1;  // its station is started again then
    int quickEnds = 0;              // its station ended by itself soon after its start
    std::int64_t lastProgressMs = 0;
    bool stallTold = false;
    Fault* armed = nullptr;  // a pull or noise waiting for its moment
    int armProgress = 0;
    std::int64_t fireAtMs = -1;
};

struct StationRun {
    std::string name;
    bool gang = false;
    bool hart = false;
    std::vector<int> ports;
    platform::ChildProcess process;
    int pid = 0;
    bool ended = false;
    int exitCode = -1;
    std::int64_t startedMs = 0;
    bool expectedEnd = false;  // killed by the soak itself
    bool summary = false;
    int summaryWritten = 0;
    int summaryFailed = 0;
    int toldWritten = 0;
    int toldFailed = 0;
    bool recordMade = false;  // a supervisor that recorded a lost board
};

struct Footprint {
    std::string label;
    std::int64_t firstSeenMs = 0;
    std::int64_t baseMs = -1;
    long baseRss = 0;
    int baseFds = 0;
    std::int64_t lastMs = 0;
    long lastRss = 0;
    int lastFds = 0;
    long maxRss = 0;
    bool rebase = false;
    std::string note;
};

class Shift {
  public:
    Shift(int minutes, unsigned seed) : minutes_(minutes), random_(seed), seed_(seed) {}
    int Work();

  private:
    bool SetUp();
    void StartFixture(Fixture& f);
    StationRun* StartGang(bool hart);
    StationRun* StartLone(Fixture& f);
    // What every station is started with; a gang's stations add their COM
    // name to the trace's name.
    std::vector<std::string> CommonArgs(bool hart, const std::string& trace) const;
    void Tell(const std::string& text);
    std::int64_t Elapsed() const { return platform::TickMs() - startMs_; }
    Fixture* FixtureOf(const std::string& port);

    void Insert(Fixture& f);
    void Remove(Fixture& f);
    void Ask(Fixture& f, const std::string& command);
    void OnSimLine(Fixture& f, const std::string& line);
    void OnRunLine(StationRun& run, const std::string& line);
    void OnRunEnded(StationRun& run);
    void OnBoardWritten(Fixture& f);
    void ReplaceStation(Fixture& f, const std::string& why);
    void Restart(Fixture& f);

    void Schedule();
    void Tick();
    void Begin(Fault& fault);
    void Arm(Fault& fault);
    void Fire(Fixture& f);
    void Sample();
    void Stop();

    bool JudgeRecords();
    bool JudgeCounts();
    bool JudgeFaults();
    bool JudgeProcesses();
    bool JudgeNothingLeft();
    void Check(bool ok, const std::string& what, const std::string& detail = "");

    int minutes_;
    std::mt19937 random_;
    unsigned seed_;
    std::int64_t startMs_ = 0;
    std::int64_t warmEndMs_ = 0;
    std::int64_t faultsEndMs_ = 0;
    std::int64_t endMs_ = 0;
    bool stopping_ = false;
    bool interrupted_ = false;

    test::TempDir dir_;
    // COM n is the link dir_/comn, made by the fixture's simulator.
    test::ScopedEnv ports_{"VELMORA_PORTS", dir_.Path().string()};
    test::PostgresServer postgres_;
    fs::path bench_;   // velmora-cli's copy, its config.ini and records.sqlite
    fs::path traces_;  // the stations' traces
    TmpfsMount benchMount_;
    TmpfsMount tracesMount_;
    std::string mountNote_;
    std::string logo_;
    std::string expectedPbm_ = ExpectedPbm();
    int savedErrors_ = -1;
    fs::path childLog_;

    std::vector<std::unique_ptr<Fixture>> fixtures_;
    std::vector<std::unique_ptr<StationRun>> runs_;
    std::vector<std::unique_ptr<Fault>> faults_;
    bool postgresDown_ = false;
    bool spoolFull_ = false;
    std::int64_t spoolFreedMs_ = 0;
    std::int64_t nextSampleMs_ = 0;
    std::int64_t quietFromMs_ = 0;
    std::map<int, Footprint> samples_;
    std::vector<std::string> findings_;
    int checksFailed_ = 0;
    std::vector<std::string> checkLines_;
};

void Shift::Tell(const std::string& text) {
    std::printf("[%7.1f s] %s\n", static_cast<double>(Elapsed()) / 1000.0, text.c_str());
    std::fflush(stdout);
}

Fixture* Shift::FixtureOf(const std::string& port) {
    for (auto& f : fixtures_)
        if (f->name == port) return f.get();
    return nullptr;
}

std::vector<std::string> Shift::CommonArgs(bool hart, const std::string& trace) const {
    std::vector<std::string> args = {"--auto",
                                     "--events",
                                     "--protocol",
                                     hart ? "hart" : "modbus",
                                     "--switch",
                                     "on",
                                     "--logo",
                                     logo_,
                                     "--record",
                                     postgres_.Url(),
                                     "--trace=" + (traces_ / trace).string()};
    if (!hart) args.insert(args.end(), {"--baud", "9600", "--address", "1"});
    return args;
}

bool Shift::SetUp() {
    std::string why;
    if (!postgres_.Create()) {
        std::printf("shift_soak: the PostgreSQL server did not start\n");
        return false;
    }
    bench_ = dir_.Path() / "bench";
    traces_ = dir_.Path() / "traces";
    const std::uintmax_t cliSize = fs::file_size(VELMORA_CLI);
    const int benchMb = static_cast<int>(cliSize / (1 << 20)) + 24;
    // The traces of a shift take about 2 MB a minute.
    const int tracesMb = 16 + 3 * minutes_;
    if (!benchMount_.Mount(bench_, benchMb, why) || !tracesMount_.Mount(traces_, tracesMb, why)) {
        benchMount_.Unmount();
        mountNote_ =
            "no tmpfs could be mounted (" + why + "): the spool and trace faults are skipped";
        fs::create_directories(bench_);
        fs::create_directories(traces_);
    }
    // velmora-cli keeps config.ini and records.sqlite beside itself: a copy
    // of its own keeps the soak's spool apart from the build's.
    fs::copy_file(VELMORA_CLI, bench_ / "velmora-cli");
    logo_ = (dir_.Path() / "logo.bmp").string();
    test::WriteBytes(logo_, test::BuildBmp(test::MonoRecipe(LogoDot)));

    // The children's standard error (velmora-cli's record messages,
    // pg_ctl's) goes to a log of its own; the soak's lines to standard output.
    childLog_ = dir_.Path() / "children.log";
    const int log = ::open(childLog_.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    savedErrors_ = ::dup(2);
    ::dup2(log, 2);
    ::close(log);

    for (int n = 1; n <= kModbusFixtures + kHartFixtures; ++n) {
        auto f = std::make_unique<Fixture>();
        f->com = n;
        f->hart = n > kModbusFixtures;
        f->name = "COM" + std::to_string(n);
        f->logoOut = (dir_.Path() / ("logo-" + f->name + ".pbm")).string();
        StartFixture(*f);
        if (f->simEnded) return false;
        fixtures_.push_back(std::move(f));
    }
    if (!StartGang(false) || !StartGang(true)) return false;
    return true;
}

void Shift::StartFixture(Fixture& f) {
    const std::string link = (dir_.Path() / ("com" + std::to_string(f.com))).string();
    std::string ready;
    if (f.sim.Start(
            VELMORA_BOARD_SIM,
            {"--protocol", f.hart ? "hart" : "modbus", "--link", link, "--logo-out", f.logoOut},
            platform::ChildErrors::Inherit) ||
        !f.sim.ReadLine(ready, kStartMs)) {
        std::printf("shift_soak: the simulated board of %s did not come up\n", f.name.c_str());
        f.simEnded = true;
        return;
    }
    Ask(f, "remove");  // the fixture starts empty
}

StationRun* Shift::StartGang(bool hart) {
    auto run = std::make_unique<StationRun>();
    run->name = hart ? "HART gang" : "MODBUS gang";
    run->gang = true;
    run->hart = hart;
    std::vector<std::string> args = CommonArgs(hart, "trace.txt");
    for (auto& f : fixtures_) {
        if (f->hart != hart) continue;
        run->ports.push_back(f->com);
        args.insert(args.end(), {"--port", f->name});
    }
    if (run->process.Start((bench_ / "velmora-cli").string(), args,
                           platform::ChildErrors::Inherit)) {
        std::printf("shift_soak: %s did not start\n", run->name.c_str());
        return nullptr;
    }
    run->pid = run->process.Pid();
    run->startedMs = platform::TickMs();
    for (int port : run->ports) {
        fixtures_[port - 1]->run = run.get();
        fixtures_[port - 1]->lastProgressMs = run->startedMs;
    }
    runs_.push_back(std::move(run));
    return runs_.back().get();
}

StationRun* Shift::StartLone(Fixture& f) {
    auto run = std::make_unique<StationRun>();
    run->name = f.name + " lone station";
    run->hart = f.hart;
    run->ports = {f.com};
    // The same trace file as the fixture's gang station, and --keep-going as
    // a gang's stations have it.
    std::vector<std::string> args = CommonArgs(f.hart, "trace-" + f.name + ".txt");
    args.insert(args.end(), {"--keep-going", "--port", f.name});
    if (run->process.Start((bench_ / "velmora-cli").string(), args,
                           platform::ChildErrors::Inherit)) {
        findings_.push_back(f.name + ": the operator could not start its station again");
        return nullptr;
    }
    run->pid = run->process.Pid();
    run->startedMs = platform::TickMs();
    f.run = run.get();
    f.inHand = false;
    f.progress = 0;
    f.lastProgressMs = platform::TickMs();
    runs_.push_back(std::move(run));
    return runs_.back().get();
}

void Shift::Ask(Fixture& f, const std::string& command) {
    if (f.simEnded || f.sim.WriteInput(command + "\n"))
        findings_.push_back(f.name + ": the simulated board did not take \"" + command + "\"");
}

void Shift::Insert(Fixture& f) {
    Cycle cycle;
    cycle.insertedUtcMs = records::UtcNowMs();
    if (f.adapterLost) cycle.doubt = "adapter";
    f.cycles.push_back(cycle);
    f.present = true;
    Ask(f, "insert");
}

void Shift::Remove(Fixture& f) {
    f.present = false;
    Ask(f, "remove");
}

void Shift::OnSimLine(Fixture& f, const std::string& line) {
    if (line == "ok board inserted") {
        ++f.acknowledged;
        return;
    }
    if (line.rfind("error", 0) == 0) {
        findings_.push_back(f.name + " simulated board: " + line);
        return;
    }
    if (line.rfind("ok", 0) == 0 || line == "identified") return;
    // The board's own events belong to the cycle of the last insert it took.
    if (f.acknowledged == 0 || f.acknowledged > static_cast<int>(f.cycles.size())) {
        findings_.push_back(f.name + ": the board said \"" + line + "\" while off the fixture");
        return;
    }
    Cycle& cycle = f.cycles[f.acknowledged - 1];
    if (line == "logo complete") {
        cycle.logoComplete = true;
    } else if (line.rfind("logo written to ", 0) == 0) {
        if (ReadText(line.substr(16)) != expectedPbm_) cycle.logoRight = false;
    } else if (line.rfind("switch ", 0) == 0) {
        cycle.switchOn = line == "switch 1";
    }
}

void Shift::OnRunLine(StationRun& run, const std::string& line) {
    const Json e = Json::parse(line, nullptr, false);
    if (e.is_discarded() || !e.is_object()) return;
    const std::string event = e.value("event", "");
    if (event == "gang_end") {
        run.summary = true;
        run.summaryWritten = e.value("boards_written", -1);
        run.summaryFailed = e.value("boards_failed", -1);
        return;
    }
    Fixture* f = FixtureOf(e.value("port", ""));
    if (f == nullptr) return;
    const std::int64_t now = platform::TickMs();
    if (event == "end") {
        if (!run.gang) {
            run.summary = true;
            run.summaryWritten = e.value("boards_written", -1);
            run.summaryFailed = e.value("boards_failed", -1);
        }
    } else if (event == "banner") {
        const std::string kind = e.value("kind", "");
        if (kind == "writing") {
            f->inHand = true;
            f->progress = 0;
            f->lastProgressMs = now;
            if (f->armed != nullptr && f->armProgress == 0 && f->fireAtMs < 0)
                f->fireAtMs = now + std::uniform_int_distribution<int>(0, 200)(random_);
        } else if (kind == "idle" && !f->present && !stopping_ && f->run == &run) {
            // The grey banner: the next board goes on.
            Insert(*f);
        }
    } else if (event == "progress") {
        f->progress = e.value("n", 0);
        f->lastProgressMs = now;
        if (f->armed != nullptr && f->inHand && f->fireAtMs < 0 && f->progress >= f->armProgress)
            f->fireAtMs = now + std::uniform_int_distribution<int>(0, 200)(random_);
    } else if (event == "board") {
        const bool written = e.value("written", false);
        if (written) {
            ++run.toldWritten;
            ++f->toldWritten;
            if (now >= warmEndMs_) ++f->writtenAfterWarmUp;
        } else {
            ++run.toldFailed;
            ++f->toldFailed;
            Tell(f->name + " board " + std::to_string(f->cycles.size()) + " failed: result " +
                 std::to_string(e.value("result", -1)) + " (" + e.value("outcome", "") +
                 ") after " + std::to_string(e.value("duration_ms", 0)) + " ms" +
                 (f->cycles.empty() || f->cycles.back().doubt.empty()
                      ? ""
                      : ", met by " + f->cycles.back().doubt));
        }
        if (e.value("lost", false)) {
            run.recordMade = true;
            for (auto& fault : faults_)
                if (fault->port == f->com && fault->kind == FaultKind::kKill &&
                    fault->state == Fault::State::kActive)
                    fault->outcome += "its supervisor told its board in hand as lost; ";
        }
        f->inHand = false;
        f->progress = 0;
        f->lastProgressMs = now;
        f->fireAtMs = -1;
        for (auto& fault : faults_)
            if (fault->port == f->com && fault->state == Fault::State::kActive &&
                (fault->kind == FaultKind::kPull || fault->kind == FaultKind::kNoise)) {
                fault->outcome = written ? "the board ended written"
                                         : "the board ended failed (result " +
                                               std::to_string(e.value("result", -1)) + ")";
                fault->state = Fault::State::kRecovering;
                fault->writtenBefore = f->toldWritten;
            }
        if (f->present) Remove(*f);  // taken off when reported
        if (written) OnBoardWritten(*f);
    } else if (event == "port_lost" || event == "port_back") {
        for (auto& fault : faults_)
            if (fault->port == f->com && fault->kind == FaultKind::kAdapter &&
                fault->state != Fault::State::kDone && fault->state != Fault::State::kPending)
                fault->outcome += (fault->outcome.empty() ? "" : ", ") + event + " told";
    } else if (event == "station_lost") {
        run.recordMade = run.recordMade || f->inHand;
        if (!stopping_) ReplaceStation(*f, "its station was lost: " + e.value("text", ""));
    } else if (event == "error") {
        findings_.push_back(f->name + " error: " + e.value("text", ""));
    }
}

void Shift::OnBoardWritten(Fixture& f) {
    for (auto& fault : faults_) {
        if (fault->port != f.com || fault->state != Fault::State::kRecovering) continue;
        if (f.toldWritten <= fault->writtenBefore) continue;
        fault->state = Fault::State::kDone;
        char text[96];
        std::snprintf(text, sizeof text, "; next board written %.1f s after it began",
                      static_cast<double>(platform::TickMs() - fault->startedMs) / 1000.0);
        fault->outcome += text;
    }
}

// The operator at a fixture whose station has gone: the board it had is taken
// off, and a station of its own is started for the fixture.
void Shift::ReplaceStation(Fixture& f, const std::string& why) {
    f.run = nullptr;
    if (f.present) Remove(f);
    if (f.quickEnds > 3) {
        findings_.push_back(f.name + ": its station keeps ending at once; not started again");
        Tell(f.name + ": " + why + "; " + findings_.back());
        return;
    }
    Tell(f.name + ": " + why + "; the operator takes its board off and starts it again");
    f.restartAtMs = platform::TickMs() + 1000;
    quietFromMs_ = f.restartAtMs + kQuietMs;
}

void Shift::Restart(Fixture& f) {
    f.restartAtMs = -1;
    if (StartLone(f) == nullptr) return;
    for (auto& fault : faults_)
        if (fault->port == f.com && fault->state == Fault::State::kActive &&
            fault->kind == FaultKind::kKill) {
            fault->state = Fault::State::kRecovering;
            fault->writtenBefore = f.toldWritten;
            fault->outcome += "station started again";
        }
}

void Shift::OnRunEnded(StationRun& run) {
    run.process.Wait(kStartMs, run.exitCode);
    run.ended = true;
    if (stopping_) return;
    // A gang whose every station was lost ends by itself; a station's own
    // process ends only when killed here.
    const bool served = std::any_of(run.ports.begin(), run.ports.end(),
                                    [&](int port) { return fixtures_[port - 1]->run == &run; });
    if (served && !run.expectedEnd)
        findings_.push_back(run.name + " ended by itself (exit " + std::to_string(run.exitCode) +
                            ")");
    if (!served) run.expectedEnd = true;
    for (int port : run.ports) {
        Fixture& f = *fixtures_[port - 1];
        if (f.run != &run) continue;
        if (!run.expectedEnd && platform::TickMs() - run.startedMs < 10'000) ++f.quickEnds;
        if (run.expectedEnd && f.inHand && !f.cycles.empty()) f.cycles.back().lone = true;
        ReplaceStation(f, run.name + " ended (exit " + std::to_string(run.exitCode) + ")");
    }
}

// ----------------------------------------------------------------- the faults

void Shift::Schedule() {
    const std::vector<FaultKind> kinds = {
        FaultKind::kPull,  FaultKind::kAdapter, FaultKind::kKill, FaultKind::kPostgres,
        FaultKind::kSpool, FaultKind::kTrace,   FaultKind::kNoise};
    const int rounds = std::max(1, minutes_ / 3);
    const std::int64_t span = faultsEndMs_ - warmEndMs_;
    const std::int64_t step = span / (rounds * static_cast<std::int64_t>(kinds.size()));
    // The first after the warm-up's measure of every process.
    std::int64_t due = warmEndMs_ + step / 2;
    for (int r = 0; r < rounds; ++r) {
        std::vector<FaultKind> round = kinds;
        std::shuffle(round.begin(), round.end(), random_);
        for (FaultKind kind : round) {
            auto fault = std::make_unique<Fault>();
            fault->kind = kind;
            fault->dueMs = due;
            faults_.push_back(std::move(fault));
            due += step;
        }
    }
}

void Shift::Begin(Fault& fault) {
    const std::int64_t now = platform::TickMs();
    fault.startedMs = now;
    // A fixture whose station runs and that no other fault holds.
    std::vector<Fixture*> free;
    for (auto& f : fixtures_) {
        bool held = f->armed != nullptr || f->adapterLost || f->run == nullptr;
        for (auto& other : faults_)
            if (other->port == f->com &&
                (other->state == Fault::State::kActive || other->state == Fault::State::kArmed))
                held = true;
        if (!held) free.push_back(f.get());
    }
    const auto pick = [&](const std::vector<Fixture*>& from) -> Fixture* {
        if (from.empty()) return nullptr;
        return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(random_)];
    };
    switch (fault.kind) {
        case FaultKind::kPull:
        case FaultKind::kNoise: {
            Fixture* f = pick(free);
            if (f == nullptr) {
                fault.dueMs = now + 1000;  // every fixture busy with a fault: a moment later
                return;
            }
            fault.port = f->com;
            fault.state = Fault::State::kArmed;
            f->armed = &fault;
            f->armProgress = std::uniform_int_distribution<int>(0, 12)(random_);
            f->fireAtMs = -1;
            if (f->inHand && f->progress >= f->armProgress)
                f->armProgress = std::min(12, f->progress + 1);
            return;
        }
        case FaultKind::kAdapter: {
            Fixture* f = pick(free);
            if (f == nullptr) {
                fault.dueMs = now + 1000;
                return;
            }
            fault.port = f->com;
            fault.state = Fault::State::kActive;
            fault.holdUntilMs = now + 5000;
            fault.what = f->name + "'s adapter pulled" +
                         (f->inHand ? " at block " + std::to_string(f->progress) : "") +
                         ", back after 5 s";
            f->adapterLost = true;
            if (f->present && !f->cycles.empty()) f->cycles.back().doubt = "adapter";
            Ask(*f, "lose-adapter");
            break;
        }
        case FaultKind::kKill: {
            if (spoolFull_ || now < spoolFreedMs_ + 4000) {
                // Rows that wait in a station's memory for a full disk go with
                // it: the kill waits for the spool to take them.
                fault.dueMs = now + 1000;
                return;
            }
            // A station of a gang, one with a board in hand when there is one.
            std::vector<Fixture*> inGang, writing;
            for (Fixture* f : free)
                if (f->run->gang) {
                    inGang.push_back(f);
                    if (f->inHand) writing.push_back(f);
                }
            Fixture* f = pick(!writing.empty() ? writing : inGang);
            if (f == nullptr) f = pick(free);  // no gang station left: a lone one
            if (f == nullptr) {
                fault.dueMs = now + 1000;
                return;
            }
            StationRun& run = *f->run;
            int pid = 0;
            if (run.gang) {
                for (const ProcessInfo& p : Processes())
                    if (p.parent == run.pid && Names(p, "--port", f->name)) pid = p.pid;
            } else {
                pid = run.pid;
                run.expectedEnd = true;
            }
            if (pid <= 0) {
                fault.dueMs = now + 1000;
                return;
            }
            fault.port = f->com;
            fault.state = Fault::State::kActive;
            fault.what =
                f->name + "'s station (pid " + std::to_string(pid) + ", " + run.name + ") killed" +
                (f->inHand ? " at block " + std::to_string(f->progress) : " between boards");
            if (f->present && !f->cycles.empty()) f->cycles.back().doubt = "kill";
            ::kill(pid, SIGKILL);
            break;
        }
        case FaultKind::kPostgres:
            fault.state = Fault::State::kActive;
            fault.holdUntilMs = now + 6000;
            fault.what = "the record's server stopped for 6 s";
            postgres_.Stop();
            postgresDown_ = true;
            break;
        case FaultKind::kSpool:
        case FaultKind::kTrace: {
            const bool spool = fault.kind == FaultKind::kSpool;
            if (!benchMount_.Mounted()) {
                fault.skipped = true;
                fault.state = Fault::State::kDone;
                fault.outcome = "skipped: " + mountNote_;
                break;
            }
            const fs::path ballast = (spool ? bench_ : traces_) / "ballast";
            const int hold = spool ? 12'000 : 8'000;
            fault.state = Fault::State::kActive;
            fault.holdUntilMs = now + hold;
            fault.what = std::string(spool ? "the spool's" : "the traces'") +
                         " file system full for " + std::to_string(hold / 1000) + " s";
            // SQLite's log reuses the space it has: with the log checkpointed
            // and cut to nothing first, as another reader of the file may
            // leave it, the next rows need new space.
            if (spool && !TruncateLog(bench_ / "records.sqlite")) {
                fault.ok = false;
                fault.outcome = "could not checkpoint the file's log; ";
            }
            if (!FillUp(ballast)) {
                fault.ok = false;
                fault.outcome = "could not fill it";
            }
            if (spool) spoolFull_ = true;
            for (auto& f : fixtures_)
                fault.writtenBefore += f->toldWritten;
            break;
        }
    }
    Tell("fault " + std::string(FaultName(fault.kind)) + ": " + fault.what);
    quietFromMs_ = platform::TickMs() + kQuietMs;
}

// A pull or noise at the moment its fixture's write reached.
void Shift::Fire(Fixture& f) {
    Fault& fault = *f.armed;
    f.armed = nullptr;
    f.fireAtMs = -1;
    if (!f.inHand || !f.present) {
        // The board ended in the meantime: the next one is met instead.
        Begin(fault);
        return;
    }
    fault.state = Fault::State::kActive;
    fault.startedMs = platform::TickMs();
    const std::string at = " at block " + std::to_string(f.progress) + " of its write";
    f.cycles.back().doubt = FaultName(fault.kind);
    if (fault.kind == FaultKind::kPull) {
        fault.what = f.name + "'s board pulled" + at;
        Remove(f);
    } else {
        std::string bytes;
        const int count = std::uniform_int_distribution<int>(3, 12)(random_);
        for (int i = 0; i < count; ++i) {
            char hex[4];
            std::snprintf(hex, sizeof hex, " %02X",
                          std::uniform_int_distribution<int>(0, 255)(random_));
            bytes += hex;
        }
        fault.what = f.name + "'s board answers garbage" + at + ":" + bytes;
        Ask(f, "noise" + bytes);
    }
    Tell("fault " + std::string(FaultName(fault.kind)) + ": " + fault.what);
    quietFromMs_ = platform::TickMs() + kQuietMs;
}

void Shift::Tick() {
    const std::int64_t now = platform::TickMs();
    for (auto& f : fixtures_) {
        if (f->armed != nullptr && f->fireAtMs >= 0 && now >= f->fireAtMs) Fire(*f);
        if (f->restartAtMs >= 0 && now >= f->restartAtMs) Restart(*f);
    }
    for (auto& fault : faults_) {
        if (fault->state == Fault::State::kPending && now >= fault->dueMs && !stopping_) {
            Begin(*fault);
            continue;
        }
        if (fault->lookAgainMs > 0 && now >= fault->lookAgainMs) {
            // Every station's trace goes on once its file system has room.
            fault->lookAgainMs = 0;
            int grew = 0, still = 0;
            std::error_code error;
            for (const auto& [name, size] : fault->traceSizes) {
                if (name == "ballast") continue;
                (fs::file_size(traces_ / name, error) > size && !error ? grew : still)++;
            }
            fault->outcome += "; " + std::to_string(grew) + " traces went on after it";
            if (still > 0) {
                fault->outcome += ", " + std::to_string(still) + " did not";
                fault->ok = false;
            }
            fault->state = Fault::State::kDone;
        }
        if (fault->state != Fault::State::kActive || fault->holdUntilMs == 0 ||
            now < fault->holdUntilMs)
            continue;
        fault->holdUntilMs = 0;
        quietFromMs_ = now + kQuietMs;
        switch (fault->kind) {
            case FaultKind::kAdapter: {
                Fixture& f = *fixtures_[fault->port - 1];
                f.adapterLost = false;
                Ask(f, "restore-adapter");
                Tell(f.name + ": adapter back");
                fault->state = Fault::State::kRecovering;
                fault->writtenBefore = f.toldWritten;
                break;
            }
            case FaultKind::kPostgres: {
                const bool started = static_cast<bool>(postgres_.Start());
                postgresDown_ = !started;
                fault->ok = started;
                fault->outcome = started ? "started again" : "did not start again";
                fault->state = Fault::State::kDone;
                Tell(std::string("the record's server ") + fault->outcome);
                break;
            }
            case FaultKind::kSpool:
            case FaultKind::kTrace: {
                const bool spool = fault->kind == FaultKind::kSpool;
                std::error_code error;
                fs::remove((spool ? bench_ : traces_) / "ballast", error);
                int written = 0;
                for (auto& f : fixtures_)
                    written += f->toldWritten;
                fault->outcome += (fault->outcome.empty() ? "" : "; ") + std::string("freed; ") +
                                  std::to_string(written - fault->writtenBefore) +
                                  " boards written while it was full";
                fault->state = Fault::State::kDone;
                if (spool) {
                    spoolFull_ = false;
                    spoolFreedMs_ = now;
                } else {
                    for (const auto& entry : fs::directory_iterator(traces_, error))
                        fault->traceSizes[entry.path().filename().string()] =
                            fs::file_size(entry.path(), error);
                    fault->state = Fault::State::kRecovering;
                    fault->lookAgainMs = now + 20'000;
                }
                Tell(std::string(spool ? "the spool's" : "the traces'") + " file system freed");
                break;
            }
            default:
                break;
        }
    }
    // A station that has not ended a board for long, with everything in place.
    for (auto& f : fixtures_) {
        if (stopping_ || f->stallTold || f->run == nullptr || f->adapterLost || postgresDown_)
            continue;
        if (now - f->lastProgressMs > kStallMs) {
            f->stallTold = true;
            findings_.push_back(f->name + " stalled: nothing for " +
                                std::to_string(kStallMs / 1000) + " s (board " +
                                (f->present ? "on" : "off") + " the fixture, " +
                                (f->inHand ? "in hand" : "not in hand") + ")");
            Tell(findings_.back());
        }
    }
}

// ------------------------------------------------------------------ sampling

void Shift::Sample() {
    const std::int64_t now = platform::TickMs();
    std::map<int, std::string> labels;
    for (auto& f : fixtures_)
        if (!f->simEnded) labels[f->sim.Pid()] = "sim " + f->name;
    for (auto& run : runs_)
        if (!run->ended) labels[run->pid] = run->name;
    for (const ProcessInfo& p : Processes()) {
        for (auto& run : runs_)
            if (run->gang && !run->ended && p.parent == run->pid)
                for (std::size_t i = 0; i + 1 < p.args.size(); ++i)
                    if (p.args[i] == "--port") labels[p.pid] = p.args[i + 1] + " gang station";
    }
    // A process is first measured while no fault is upon the line (an adapter
    // away closes descriptors of its station and its simulator).
    bool disturbed = false;
    for (auto& f : fixtures_)
        disturbed = disturbed || f->adapterLost || f->restartAtMs >= 0;
    for (auto& fault : faults_)
        disturbed = disturbed || fault->state == Fault::State::kActive;
    if (disturbed) quietFromMs_ = now + kQuietMs;
    disturbed = disturbed || now < quietFromMs_;
    const int postmaster = postgres_.ServerPid();
    if (postmaster > 0) labels[postmaster] = "postgres server";
    for (const auto& [pid, label] : labels) {
        const long rss = RssKb(pid);
        const int fds = DescriptorCount(pid);
        if (rss < 0 || fds < 0) continue;
        Footprint& s = samples_[pid];
        if (s.label.empty()) {
            s.label = label;
            s.firstSeenMs = now;
        }
        for (auto& run : runs_)
            if (run->pid == pid && run->recordMade && !s.rebase) {
                s.rebase = true;
                s.baseMs = -1;
                s.note = "measured from its first lost board";
            }
        const bool warm = now >= warmEndMs_ && now >= s.firstSeenMs + 25'000 && !disturbed;
        if (s.baseMs < 0 && warm) {
            s.baseMs = now;
            s.baseRss = rss;
            s.baseFds = fds;
        }
        s.lastMs = now;
        s.lastRss = rss;
        s.lastFds = fds;
        s.maxRss = std::max(s.maxRss, rss);
    }
}

// -------------------------------------------------------------------- the run

void Shift::Stop() {
    stopping_ = true;
    Tell("the shift ends: every station finishes its board in hand");
    for (auto& run : runs_)
        if (!run->ended) run->process.Signal(platform::ChildSignal::Terminate);
}

int Shift::Work() {
    std::printf(
        "shift_soak: %d minutes, seed %u; 6 MODBUS stations at 9600 baud, 2 HART at 1200,\n"
        "two gangs of velmora-cli on simulated boards, records to a PostgreSQL server of "
        "their own\n\n",
        minutes_, seed_);
    startMs_ = platform::TickMs();
    const std::int64_t total = static_cast<std::int64_t>(minutes_) * 60'000;
    const std::int64_t warm = minutes_ <= 3 ? 40'000 : 60'000;
    const std::int64_t tail = minutes_ <= 3 ? 30'000 : 45'000;
    warmEndMs_ = startMs_ + warm;
    faultsEndMs_ = startMs_ + total - tail;
    endMs_ = startMs_ + total;
    if (!SetUp()) return 1;
    if (!mountNote_.empty()) Tell("note: " + mountNote_);
    Schedule();

    // SIGINT or SIGTERM ends the shift early, everything stopped as at its end.
    const platform::ManualResetEvent& interrupt = platform::WatchTerminationSignals();
    const platform::ManualResetEvent never;
    std::int64_t stopDeadline = 0;
    for (;;) {
        std::vector<platform::ChildProcess*> reading;
        for (auto& f : fixtures_)
            if (!f->simEnded) reading.push_back(&f->sim);
        for (auto& run : runs_)
            if (!run->ended) reading.push_back(&run->process);
        platform::ChildProcess::WaitForOutput(reading, stopping_ ? never : interrupt, 100);
        for (auto& f : fixtures_) {
            std::string line;
            while (!f->simEnded && f->sim.ReadLine(line, 0))
                OnSimLine(*f, line);
        }
        for (std::size_t i = 0; i < runs_.size(); ++i) {
            StationRun& run = *runs_[i];  // a line may start a run: runs_ grows
            if (run.ended) continue;
            std::string line;
            while (run.process.ReadLine(line, 0))
                OnRunLine(run, line);
            if (run.process.OutputEnded()) OnRunEnded(run);
        }
        const std::int64_t now = platform::TickMs();
        if (!stopping_) {
            Tick();
            if (now >= nextSampleMs_) {
                Sample();
                nextSampleMs_ = now + kSampleEveryMs;
            }
            if (interrupt.IsSet() && !interrupted_) {
                interrupted_ = true;
                findings_.push_back("the shift was interrupted");
            }
            if (now >= endMs_ || interrupted_) {
                Sample();
                Stop();
                stopDeadline = now + kStopMs;
            }
            continue;
        }
        const bool running =
            std::any_of(runs_.begin(), runs_.end(), [](const auto& run) { return !run->ended; });
        if (!running) break;
        if (now > stopDeadline) {
            for (auto& run : runs_)
                if (!run->ended) {
                    findings_.push_back(run->name + " did not end within " +
                                        std::to_string(kStopMs / 1000) + " s of the stop");
                    run->process.Signal(platform::ChildSignal::Kill);
                }
            stopDeadline = now + kStopMs;
        }
    }
    for (auto& f : fixtures_) {
        f->sim.CloseInput();
        std::string line;
        while (f->sim.ReadLine(line, kStartMs))
            OnSimLine(*f, line);
        int code = -1;
        if (!f->sim.Wait(kStartMs, code) || code != 0)
            findings_.push_back("sim " + f->name + " did not end well");
        f->simEnded = true;
    }
    const std::int64_t seconds = (platform::TickMs() - startMs_) / 1000;

    const bool recordsOk = JudgeRecords();
    const bool countsOk = JudgeCounts();
    const bool faultsOk = JudgeFaults();
    const bool processesOk = JudgeProcesses();
    std::uintmax_t traceBytes = 0;
    std::error_code traceError;
    for (const auto& entry : fs::directory_iterator(traces_, traceError))
        if (entry.path().filename() != "ballast") traceBytes += fs::file_size(entry, traceError);
    std::printf("\ntraces: %.1f MB of %d stations' files\n", static_cast<double>(traceBytes) / 1e6,
                kModbusFixtures + kHartFixtures);
    // VELMORA_SOAK_KEEP=DIR keeps the traces and the children's log there.
    if (const char* keep = std::getenv("VELMORA_SOAK_KEEP"); keep != nullptr && keep[0] != '\0') {
        std::error_code error;
        fs::create_directories(keep, error);
        fs::copy(traces_, keep, fs::copy_options::recursive | fs::copy_options::overwrite_existing,
                 error);
        fs::copy_file(childLog_, fs::path(keep) / "children.log",
                      fs::copy_options::overwrite_existing, error);
        std::printf("\ntraces and the children's log kept in %s\n", keep);
    }
    postgres_.Stop();
    benchMount_.Unmount();
    tracesMount_.Unmount();
    const bool leftOk = JudgeNothingLeft();

    const std::string log = ReadText(childLog_);
    const auto count = [&log](const std::string& text) {
        int n = 0;
        for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
            ++n;
        return n;
    };
    std::printf(
        "\nrecord messages of the stations: the bench's file %d times unwritable, the server %d "
        "times unreachable, %d times written again\n",
        count("(rows kept and tried again)"), count("(rows wait in "), count(" is written again"));
    for (const std::string& finding : findings_)
        Check(false, "finding", finding);
    std::printf("\n== checks\n");
    for (const std::string& line : checkLines_)
        std::printf("%s\n", line.c_str());
    std::printf("\ntime: %lld:%02lld for a shift of %d minutes\n",
                static_cast<long long>(seconds / 60), static_cast<long long>(seconds % 60),
                minutes_);
    const bool ok =
        recordsOk && countsOk && faultsOk && processesOk && leftOk && checksFailed_ == 0;
    if (!ok) {
        std::printf("\nthe children's standard error, last lines:\n");
        std::istringstream lines(log);
        std::vector<std::string> all;
        for (std::string line; std::getline(lines, line);)
            all.push_back(line);
        for (std::size_t i = all.size() > 40 ? all.size() - 40 : 0; i < all.size(); ++i)
            std::printf("  %s\n", all[i].c_str());
    }
    std::printf("\nshift_soak: %s\n", ok ? "every check holds" : "FAILED");
    ::dup2(savedErrors_, 2);
    return ok ? 0 : 1;
}

// ------------------------------------------------------------------- judging

void Shift::Check(bool ok, const std::string& what, const std::string& detail) {
    if (!ok) ++checksFailed_;
    checkLines_.push_back(std::string(ok ? "ok    " : "FAIL  ") + what +
                          (detail.empty() ? "" : ": " + detail));
}

bool Shift::JudgeRecords() {
    const int before = checksFailed_;
    const auto rows = postgres_.Query(
        "SELECT uid, com_name, round(extract(epoch FROM written_at) * 1000)::bigint, result, "
        "written::int, coalesce(logo_sha256, '') FROM board_writes ORDER BY written_at");
    std::set<std::string> serverUids;
    std::set<std::string> logos;
    int unplaced = 0;
    for (const auto& row : rows) {
        serverUids.insert(row[0]);
        Fixture* f = FixtureOf(row[1]);
        const std::int64_t at = std::atoll(row[2].c_str());
        Cycle* cycle = nullptr;
        if (f != nullptr)
            for (Cycle& c : f->cycles)
                if (c.insertedUtcMs <= at) cycle = &c;
        if (cycle == nullptr) {
            ++unplaced;
            continue;
        }
        if (row[4] == "1" && row[3] == "0")
            ++cycle->recordsWritten;
        else if (row[4] == "1")
            ++unplaced;  // written with another result: no such board
        else
            ++cycle->recordsFailed;
        if (row[4] == "1") logos.insert(row[5]);
    }
    Check(unplaced == 0, "every record is of a board plugged in at its fixture",
          std::to_string(rows.size()) + " records, " + std::to_string(unplaced) + " not");
    Check(logos.size() <= 1, "every written record names the one logo");

    std::printf(
        "\n== boards per fixture: plugged in, received the logo, told by its station, "
        "recorded, met by a fault\n%-6s %-7s %7s %9s %8s %7s %8s %7s %6s\n",
        "port", "proto", "boards", "received", "written", "failed", "records", "failed", "fault");
    int twice = 0, phantom = 0, missing = 0, doubtful = 0, boards = 0;
    std::string detail;
    // Boards that failed with no fault of the soak's: the line itself (a
    // loaded machine can hold a simulator's byte past the reply's gap). Each
    // is in doubt as a faulted one is; more than a few are a fault.
    std::string unforced;
    int unforcedCount = 0;
    for (auto& f : fixtures_) {
        int received = 0, recWritten = 0, recFailed = 0, doubts = 0;
        for (std::size_t i = 0; i < f->cycles.size(); ++i) {
            const Cycle& c = f->cycles[i];
            const std::string where = f->name + " board " + std::to_string(i + 1);
            ++boards;
            const bool byTheLine = c.recordsFailed > 0 && c.doubt.empty();
            if (byTheLine) {
                ++unforcedCount;
                unforced += (unforced.empty() ? "" : ", ") + where;
            }
            received += c.Received();
            recWritten += c.recordsWritten;
            recFailed += c.recordsFailed;
            doubts += !c.doubt.empty();
            if (c.recordsWritten + c.recordsFailed > 1) {
                ++twice;
                detail += where + " has " + std::to_string(c.recordsWritten + c.recordsFailed) +
                          " records; ";
            }
            if (c.recordsWritten > 0 && !c.Received()) {
                ++phantom;
                detail +=
                    where + " recorded written but " +
                    (c.logoComplete && c.switchOn ? "its logo was wrong" : "received nothing") +
                    "; ";
            }
            if (c.Received() && c.recordsWritten == 0) {
                const bool excused =
                    ((!c.doubt.empty() || byTheLine) && c.recordsFailed == 1) || c.lone;
                if (!excused) {
                    ++missing;
                    detail += where + " received the logo but is not recorded written; ";
                } else {
                    ++doubtful;
                }
            }
        }
        std::printf("%-6s %-7s %7zu %9d %8d %7d %8d %7d %6d\n", f->name.c_str(),
                    f->hart ? "HART" : "MODBUS", f->cycles.size(), received, f->toldWritten,
                    f->toldFailed, recWritten, recFailed, doubts);
        Check(f->toldWritten == recWritten && f->toldFailed == recFailed,
              f->name + ": boards told match its records",
              "told " + std::to_string(f->toldWritten) + " written, " +
                  std::to_string(f->toldFailed) + " failed; recorded " +
                  std::to_string(recWritten) + " and " + std::to_string(recFailed));
        Check(f->writtenAfterWarmUp > 0, f->name + " wrote boards after its warm-up",
              std::to_string(f->writtenAfterWarmUp));
    }
    Check(unforcedCount * 100 <= boards * kUnforcedPercent,
          "boards failed with no fault of the soak's at most " + std::to_string(kUnforcedPercent) +
              " %",
          std::to_string(unforcedCount) + " of " + std::to_string(boards) +
              (unforced.empty() ? "" : ": " + unforced));
    Check(twice == 0 && phantom == 0 && missing == 0,
          "every board that received the logo is recorded once, written; no other is",
          detail.empty() ? std::to_string(doubtful) +
                               " boards in doubt received the logo and were recorded failed"
                         : detail);

    // The bench's own file: the same rows, nothing left to send.
    records::SqliteRecordStore local((bench_ / "records.sqlite").string());
    std::vector<records::StoredRow> localRows, outbox;
    const records::RecordError selected = local.Select({}, localRows);
    const records::RecordError outboxed = local.Outbox(1000, outbox);
    std::set<std::string> localUids;
    for (const records::StoredRow& row : localRows)
        if (const auto* uid = std::get_if<std::string>(&row.fields[0])) localUids.insert(*uid);
    Check(!selected && !outboxed && localUids == serverUids && outbox.empty() &&
              localRows.size() == rows.size(),
          "the bench's records.sqlite holds the server's rows, its outbox empty",
          std::to_string(localRows.size()) + " rows there, " + std::to_string(outbox.size()) +
              " waiting");
    return checksFailed_ == before;
}

bool Shift::JudgeCounts() {
    const int before = checksFailed_;
    std::printf(
        "\n== runs: boards told, and as their summary counts them\n%-22s %5s %8s %7s "
        "%8s %7s\n",
        "run", "exit", "written", "failed", "summary", "");
    for (auto& run : runs_) {
        std::printf("%-22s %5d %8d %7d %8d %7d\n", run->name.c_str(), run->exitCode,
                    run->toldWritten, run->toldFailed, run->summaryWritten, run->summaryFailed);
        if (run->expectedEnd) continue;  // killed: no summary
        Check(run->summary && run->summaryWritten == run->toldWritten &&
                  run->summaryFailed == run->toldFailed,
              run->name + ": its summary counts the boards it told",
              run->summary ? std::to_string(run->summaryWritten) + " written, " +
                                 std::to_string(run->summaryFailed) + " failed"
                           : "no summary");
    }
    return checksFailed_ == before;
}

bool Shift::JudgeFaults() {
    const int before = checksFailed_;
    std::printf("\n== faults\n");
    std::set<FaultKind> injected;
    for (const auto& fault : faults_) {
        const double at = static_cast<double>(fault->startedMs - startMs_) / 1000.0;
        bool ok = fault->ok;
        std::string outcome = fault->outcome;
        if (fault->state == Fault::State::kPending || fault->state == Fault::State::kArmed) {
            ok = false;
            outcome = "never came to pass";
        } else if (fault->state != Fault::State::kDone) {
            ok = false;
            outcome += "; no board written on its fixture after it";
        }
        if (!fault->skipped) injected.insert(fault->kind);
        std::printf("%7.1f s  %-8s %-60s %s%s\n", at, FaultName(fault->kind), fault->what.c_str(),
                    outcome.c_str(), ok ? "" : "  <- FAILED");
        if (!ok) ++checksFailed_;
    }
    std::set<FaultKind> skipped;
    for (const auto& fault : faults_)
        if (fault->skipped) skipped.insert(fault->kind);
    Check(injected.size() + skipped.size() == 7, "every fault came at least once",
          std::to_string(faults_.size()) + " faults, " + std::to_string(skipped.size()) +
              " kinds skipped");
    return checksFailed_ == before;
}

bool Shift::JudgeProcesses() {
    const int before = checksFailed_;
    std::printf(
        "\n== memory and descriptors, from warm-up to the end\n%-22s %7s %9s %9s %7s "
        "%5s %5s %7s\n",
        "process", "pid", "rss kB", "end kB", "growth", "fds", "end", "span s");
    for (const auto& [pid, s] : samples_) {
        const std::int64_t span = s.baseMs < 0 ? 0 : s.lastMs - s.baseMs;
        const bool judged = span >= kJudgedSpanMs;
        const long growth = s.lastRss - s.baseRss;
        const bool ok = !judged || (growth <= kRssGrowthKb && s.lastFds <= s.baseFds);
        if (s.baseMs < 0) {
            std::printf("%-22s %7d %9s %9ld %7s %5s %5d %7s (not measured after a warm-up)\n",
                        s.label.c_str(), pid, "-", s.lastRss, "-", "-", s.lastFds, "-");
            continue;
        }
        std::printf("%-22s %7d %9ld %9ld %7ld %5d %5d %7lld %s%s%s\n", s.label.c_str(), pid,
                    s.baseRss, s.lastRss, growth, s.baseFds, s.lastFds,
                    static_cast<long long>(span / 1000), judged ? "" : "(too short to judge) ",
                    s.note.c_str(), ok ? "" : "  <- GREW");
        if (!ok) ++checksFailed_;
    }
    Check(checksFailed_ == before, "memory and descriptors flat after warm-up",
          "at most " + std::to_string(kRssGrowthKb) + " kB more, no more descriptors");
    return checksFailed_ == before;
}

bool Shift::JudgeNothingLeft() {
    const std::string mine = dir_.Path().string();
    const std::string serverDir = postgres_.Dir();
    std::string left;
    for (const ProcessInfo& p : Processes()) {
        bool ours = p.parent == ::getpid();
        for (const std::string& arg : p.args)
            if (arg.find(mine) != std::string::npos ||
                (!serverDir.empty() && arg.find(serverDir) != std::string::npos))
                ours = true;
        if (ours) left += std::to_string(p.pid) + " " + (p.args.empty() ? "?" : p.args[0]) + "; ";
    }
    Check(left.empty(), "no process is left", left);
    return left.empty();
}

}  // namespace

int main(int argc, char** argv) {
    const int minutes = argc > 1 ? std::atoi(argv[1]) : 120;
    if (minutes < 3) {
        // The warm-up, every fault once and the quiet end need three minutes.
        std::fprintf(stderr, "usage: shift_soak [minutes, 3 or more] [seed]\n");
        return 64;
    }
    const unsigned seed = argc > 2 ? static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10))
                                   : static_cast<unsigned>(std::random_device{}());
    ::signal(SIGPIPE, SIG_IGN);
    Shift shift(minutes, seed);
    return shift.Work();
}
