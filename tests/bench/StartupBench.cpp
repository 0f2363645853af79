// How soon the desktop tool shows its window while its start-up worker probes
// COM1..COM256 beside it, and how long that probe takes on its own.
//
// The real `velmora` is started again and again (a copy in a scratch folder,
// so that the config.ini beside it is this benchmark's own) with
// VELMORA_REPORT_SHOWN=1, which makes it print one line on standard error once
// its window has been exposed and drawn (app/ShownReport.h). Two figures per
// run: from just before the process is started to that line arriving, and the
// tool's own count from main() on. Two settings of the ports:
//   - VELMORA_PORTS unset: the probe tries /dev/ttyS0-31 (UART check),
//     /dev/ttyUSB0-31 and /dev/ttyACM0-31 on this machine;
//   - VELMORA_PORTS naming a folder with three simulated MODBUS boards (COM1,
//     COM2, COM5), COM2 saved in config.ini so that the worker also opens it.
// The window shows on the offscreen platform unless QT_QPA_PLATFORM says
// otherwise (e.g. run under xvfb-run with QT_QPA_PLATFORM=xcb).
//
// usage: startup_bench [runs]   (default 10)
#include <QCoreApplication>
#include <QProcess>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ScopedEnv.h"
#include "platform/Clock.h"
#include "platform/ComPorts.h"
#include "settings/ConfigFile.h"
#include "sim/ModbusBoard.h"
#include "sim/SimLine.h"

using namespace velmora;

namespace {

constexpr double kGoalMs = 500.0;
constexpr int kShownTimeoutMs = 20000;

struct Figures {
    std::vector<double> values;
    void Add(double v) { values.push_back(v); }
    double Median() const {
        std::vector<double> sorted = values;
        std::sort(sorted.begin(), sorted.end());
        const std::size_t n = sorted.size();
        return n == 0 ? 0.0 : n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
    }
    double Max() const {
        return values.empty() ? 0.0 : *std::max_element(values.begin(), values.end());
    }
};

double MsSince(std::int64_t startNs) {
    return static_cast<double>(platform::MonotonicNs() - startNs) / 1e6;
}

// One start of the tool; false when no report line came.
bool StartOnce(const std::string& program, const QProcessEnvironment& environment, double& wallMs,
               double& reportedMs) {
    QProcess tool;
    tool.setProcessEnvironment(environment);
    tool.setProgram(QString::fromStdString(program));
    tool.setReadChannel(QProcess::StandardError);
    const std::int64_t startNs = platform::MonotonicNs();
    tool.start();
    bool shown = false;
    const QByteArray prefix("velmora: window shown after ");
    while (!shown) {
        while (!tool.canReadLine())
            if (!tool.waitForReadyRead(kShownTimeoutMs)) break;
        if (!tool.canReadLine()) break;
        const QByteArray line = tool.readLine();
        if (!line.startsWith(prefix)) continue;
        wallMs = MsSince(startNs);
        reportedMs = line.mid(prefix.size()).split(' ').front().toDouble();
        shown = true;
    }
    tool.terminate();
    if (!tool.waitForFinished(10000)) {
        tool.kill();
        tool.waitForFinished(10000);
    }
    return shown;
}

bool Bench(const char* title, const std::string& program, const QProcessEnvironment& environment,
           int runs) {
    Figures wall, reported;
    for (int i = 0; i < runs; ++i) {
        double wallMs = 0, reportedMs = 0;
        if (!StartOnce(program, environment, wallMs, reportedMs)) {
            std::printf("%s: run %d: the window was not reported shown\n", title, i + 1);
            return false;
        }
        wall.Add(wallMs);
        reported.Add(reportedMs);
    }
    std::printf("%s, %d runs\n", title, runs);
    std::printf("  process start to window shown: median %7.1f ms, max %7.1f ms  (goal < %.0f)\n",
                wall.Median(), wall.Max(), kGoalMs);
    std::printf("  main() to window shown:        median %7.1f ms, max %7.1f ms\n",
                reported.Median(), reported.Max());
    return wall.Max() < kGoalMs;
}

void BenchProbe(const char* title, int runs) {
    Figures ms;
    std::size_t found = 0;
    for (int i = 0; i < runs; ++i) {
        const std::int64_t startNs = platform::MonotonicNs();
        found = platform::ListComPorts().size();
        ms.Add(MsSince(startNs));
    }
    std::printf("  %-40s median %7.2f ms, max %7.2f ms  (%zu ports found)\n", title, ms.Median(),
                ms.Max(), found);
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    QCoreApplication application(argc, argv);

    test::TempDir scratch;
    const std::filesystem::path toolDir = scratch.Path() / "tool";
    const std::filesystem::path runtime = scratch.Path() / "runtime";
    const std::filesystem::path ports = scratch.Path() / "ports";
    for (const auto& dir : {toolDir, runtime, ports})
        std::filesystem::create_directories(dir);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    const std::string program = (toolDir / "velmora").string();
    std::filesystem::copy_file(VELMORA_EXECUTABLE, program);
    std::filesystem::copy_file(VELMORA_BACKGROUND, toolDir / "backgrnd.jpg");

    // Three boards on the bench, each on its own simulated line.
    std::vector<std::unique_ptr<sim::SimLine>> lines;
    std::vector<std::unique_ptr<sim::Board>> boards;
    for (const int n : {1, 2, 5}) {
        auto line = std::make_unique<sim::SimLine>();
        if (line->Start((ports / ("com" + std::to_string(n))).string(), 1042)) {
            std::printf("could not make COM%d\n", n);
            return 1;
        }
        auto board = sim::MakeModbusBoard();
        if (!board->Start(*line)) {
            std::printf("could not start the board of COM%d\n", n);
            return 1;
        }
        lines.push_back(std::move(line));
        boards.push_back(std::move(board));
    }

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!environment.contains(QStringLiteral("QT_QPA_PLATFORM")))
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("VELMORA_REPORT_SHOWN"), QStringLiteral("1"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString(runtime.string()));
    std::printf("velmora start-up on the %s platform\n",
                qPrintable(environment.value(QStringLiteral("QT_QPA_PLATFORM"))));

    bool goalMet = true;
    environment.remove(QStringLiteral("VELMORA_PORTS"));
    goalMet &=
        Bench("VELMORA_PORTS unset (system serial devices probed)", program, environment, runs);

    environment.insert(QStringLiteral("VELMORA_PORTS"), QString::fromStdString(ports.string()));
    WriteConfigValue("COMM_PARAM", "COMSTR1", (toolDir / "config.ini").string(), "2");
    goalMet &= Bench("VELMORA_PORTS with 3 simulated boards, COM2 saved and opened", program,
                     environment, runs);

    std::printf("COM probe, platform::ListComPorts over COM1..COM256, %d runs\n", 2 * runs);
    {
        const char* saved = std::getenv("VELMORA_PORTS");
        const std::string savedValue = saved ? saved : "";
        ::unsetenv("VELMORA_PORTS");
        BenchProbe("VELMORA_PORTS unset", 2 * runs);
        ::setenv("VELMORA_PORTS", ports.c_str(), 1);
        BenchProbe("VELMORA_PORTS with 3 simulated boards", 2 * runs);
        if (saved)
            ::setenv("VELMORA_PORTS", savedValue.c_str(), 1);
        else
            ::unsetenv("VELMORA_PORTS");
    }

    for (auto& board : boards)
        board->Stop();
    for (auto& line : lines)
        line->Stop();
    std::printf("goal (window within %.0f ms in every run): %s\n", kGoalMs,
                goalMet ? "met" : "NOT met");
    return 0;
}
