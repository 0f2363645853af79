// A stand-in for "velmora-cli --auto --keep-going --events" that writes
// boards quickly without a line, for the gang window's own tests and its
// screenshots; it tells its run with the station protocol's own writer. What
// it does depends on its port: $VELMORA_FAKE_STATIONS/COMn holds one of
//   write  boards written one after another (the default)
//   fail   the first board fails with a prompt; then it waits for the stop
//   hang   boards written, and a stop is not answered
//   error  the port cannot be opened: an error event, exit status 3
// Its arguments and every line it writes are also appended to
// $VELMORA_FAKE_STATIONS/COMn.log.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "gang/StationEvent.h"
#include "platform/Clock.h"
#include "platform/ManualResetEvent.h"
#include "platform/TerminationSignals.h"
#include "write/BoardOutcome.h"

using namespace velmora;
using gang::EventKind;
using gang::StationEvent;

namespace {

std::string g_port;
std::string g_log;

void Say(StationEvent event) {
    event.port = g_port;
    const std::string line = gang::WriteEvent(event);
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
    std::ofstream(g_log, std::ios::app) << line;
}

StationEvent Event(EventKind kind) {
    StationEvent event;
    event.kind = kind;
    return event;
}

void Banner(BannerState state, const std::string& text) {
    StationEvent event = Event(EventKind::kBanner);
    event.banner = state;
    event.text = text;
    Say(event);
}

void Board(BoardOutcome outcome, int durationMs) {
    const OutcomeFacts& facts = FactsOf(outcome);
    StationEvent event = Event(EventKind::kBoard);
    event.board.result = facts.code;
    event.board.outcome = std::string(facts.name);
    event.board.written = facts.written;
    event.board.counted = facts.written;
    event.board.durationMs = durationMs;
    event.board.protocol = "MODBUS";
    Say(event);
}

// A board's writing banner and its progress up to step steps of 13.
void Write(int steps) {
    Banner(BannerState::Writing, "正在写入，请稍候... ...");
    for (int n = 1; n <= steps; ++n) {
        platform::SleepMs(20);
        StationEvent progress = Event(EventKind::kProgress);
        progress.n = n;
        progress.max = 13;
        Say(progress);
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::string all;
    for (int i = 1; i < argc; ++i) {
        all += (i > 1 ? " " : "") + std::string(argv[i]);
        if (std::string(argv[i]) == "--port" && i + 1 < argc) g_port = argv[i + 1];
    }
    const char* dir = std::getenv("VELMORA_FAKE_STATIONS");
    const std::string folder = dir != nullptr ? dir : ".";
    g_log = folder + "/" + g_port + ".log";
    std::ofstream(g_log, std::ios::app) << "args: " << all << "\n";
    std::string mode = "write";
    std::ifstream(folder + "/" + g_port) >> mode;
    // A stop ends the run after the board in hand; "hang" never looks.
    const platform::ManualResetEvent& stop = platform::WatchTerminationSignals();
    const auto stopAsked = [&] { return mode != "hang" && stop.IsSet(); };

    if (mode == "error") {
        StationEvent error = Event(EventKind::kError);
        error.text = g_port + " 无法打开";
        Say(error);
        return 3;
    }
    StationEvent end = Event(EventKind::kEnd);
    Banner(BannerState::Idle, "请插入新板卡... ...");
    if (mode == "fail") {
        Write(3);
        end.boardsFailed = 1;
        Board(BoardOutcome::kNoIdentification, 60);
        Banner(BannerState::Failed, "写入失败，请插入新板卡... ...");
        StationEvent prompt = Event(EventKind::kPrompt);
        prompt.text = "协议：MODBUS 串口：" + g_port;
        Say(prompt);
        Say(Event(EventKind::kWaitingRemoval));
        while (!stopAsked())
            platform::SleepMs(20);
    } else {
        while (!stopAsked()) {
            Write(13);
            StationEvent counter = Event(EventKind::kCounter);
            counter.count = ++end.boardsWritten;
            Say(counter);
            Board(BoardOutcome::kWritten, 260);
            Banner(BannerState::Succeeded, "写入成功，请插入新板卡... ...");
            platform::SleepMs(50);
        }
    }
    Say(end);
    return 0;
}
