// How responsive the gang window's event loop stays while its stations write:
// the delay of a 10 ms timer in the window's thread, with N stations (16 by
// default), each a velmora-cli process writing boards of its own simulated
// board at the line's real pace (MODBUS 9600 baud). Each board is taken off
// once written and put back a second later, so that every station keeps
// writing. Prints the delay's median, 99th percentile and maximum; the goal
// is a p99 of at most 20 ms with 16 stations. Run it under a display (or with
// QT_QPA_PLATFORM=offscreen):
//   xvfb-run -a gang_window_bench [SECONDS] [STATIONS]
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "BmpBuilder.h"
#include "ScopedEnv.h"
#include "controls/WindowsFont.h"
#include "gangview/GangFrame.h"
#include "gangview/GangView.h"
#include "gangview/StationRunner.h"
#include "gangview/StationTile.h"
#include "platform/ChildProcess.h"
#include "platform/Clock.h"

namespace {

using namespace velmora;

// A simulated board whose board is taken off a second after each write and
// put back, on a thread of its own.
class CyclingBoard {
  public:
    bool Start(const std::string& link) {
        if (!sim_.Start(VELMORA_BOARD_SIM, {"--protocol", "modbus", "--link", link}).ok())
            return false;
        std::string line;
        while (sim_.ReadLine(line, 10'000))
            if (line.rfind("ready ", 0) == 0) break;
        thread_ = std::thread([this] { Cycle(); });
        return true;
    }
    ~CyclingBoard() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        (void)sim_.WriteInput("quit\n");
        int code = 0;
        sim_.Wait(5000, code);
    }

  private:
    void Cycle() {
        std::string line;
        while (!stop_) {
            if (!sim_.ReadLine(line, 100) || line != "switch 1") continue;
            // The board answers the switch request after it has said so.
            platform::SleepMs(500);
            (void)sim_.WriteInput("remove\n");
            platform::SleepMs(1000);
            (void)sim_.WriteInput("insert\n");
        }
    }

    platform::ChildProcess sim_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
};

double Percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const auto at = static_cast<std::size_t>(p / 100.0 * static_cast<double>(values.size() - 1));
    return values[at];
}

}  // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 30;
    const int stations = argc > 2 ? std::clamp(std::atoi(argv[2]), 1, kStationCount) : 16;
    test::TempDir dir;
    test::ScopedEnv ports("VELMORA_PORTS", dir.Path().string());
    const std::string logo = dir / "logo.bmp";
    test::WriteBytes(logo, test::BuildBmp(test::MonoRecipe([](int x, int y) { return x == y; })));

    std::vector<std::unique_ptr<CyclingBoard>> boards;
    for (int i = 0; i < stations; ++i) {
        boards.push_back(std::make_unique<CyclingBoard>());
        if (!boards.back()->Start(dir / ("com" + std::to_string(i + 1)))) {
            std::fprintf(stderr, "could not start board %d\n", i + 1);
            return 1;
        }
    }

    QApplication application(argc, argv);
    InstallFontSubstitutes();
    auto* view = new GangView;
    view->SetConfigPath(dir / "config.ini");
    view->SetStationProgram(QStringLiteral(VELMORA_CLI));
    view->OnInitialUpdate();
    GangFrame frame(view);
    view->PathEdit()->setText(QString::fromStdString(logo));
    for (int i = 0; i < kStationCount; ++i)
        view->Tile(i)->ListPorts({}, i < stations ? i + 1 : 0);
    frame.show();
    view->StartAll();
    // Measured once every station has begun its first board.
    const bool writing = QTest::qWaitFor(
        [&] {
            for (int i = 0; i < stations; ++i)
                if (view->Runner(i)->State().Progress() < 1) return false;
            return true;
        },
        30'000);
    if (!writing) {
        std::fprintf(stderr, "the stations did not start writing\n");
        return 1;
    }

    std::vector<double> delays;
    std::int64_t last = 0;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        const std::int64_t now = platform::MonotonicNs();
        if (last != 0)
            delays.push_back(std::max(0.0, static_cast<double>(now - last) / 1e6 - 10.0));
        last = now;
    });
    int writtenBefore = 0;
    for (int i = 0; i < stations; ++i)
        writtenBefore += view->Runner(i)->State().Written();
    timer.start();
    QTest::qWait(seconds * 1000);
    timer.stop();
    int written = -writtenBefore;
    for (int i = 0; i < stations; ++i)
        written += view->Runner(i)->State().Written();

    view->StopAll();
    (void)QTest::qWaitFor([&] { return !view->AnyActive(); }, 60'000);
    std::printf("gang window, %d stations writing MODBUS 9600 boards for %d s (%d boards):\n",
                stations, seconds, written);
    std::printf(
        "  10 ms timer delay: p50 %.2f ms, p99 %.2f ms, max %.2f ms over %zu ticks "
        "(goal: p99 <= 20 ms)\n",
        Percentile(delays, 50), Percentile(delays, 99), Percentile(delays, 100), delays.size());
    for (int i = 0; i < stations; ++i) {
        const gang::StationState& state = view->Runner(i)->State();
        std::printf("  station %d: written %d, failed %d, last: %s\n", i + 1, state.Written(),
                    state.Failed(), state.BannerText().c_str());
    }
    return 0;
}
