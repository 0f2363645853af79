#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "app/CTolvaneApp.h"
#include "platform/Clock.h"
#include "platform/OutputFile.h"
#include "records/RecordTime.h"
#include "trace/LineTrace.h"

namespace {
constexpr std::string_view kGangOption = "--gang";
}  // namespace

int main(int argc, char** argv) {
    // The reference point of the start-up report (app/ShownReport.h).
    const std::int64_t startNs = velmora::platform::MonotonicNs();

    // --gang: the window of several stations. Each station is a velmora-cli
    // of its own; with VELMORA_TRACE each traces its own line.
    bool gang = false;
    for (int i = 1; i < argc; ++i)
        gang = gang || std::string_view(argv[i]) == kGangOption;
    if (gang) {
        QApplication application(argc, argv);
        velmora::CTolvaneApp app;
        return app.RunGang(startNs);
    }

    velmora::platform::OutputFile traceOutput;
    std::optional<velmora::trace::LineTrace> lineTrace;
    if (const char* path = std::getenv(velmora::trace::kTraceVariable);
        path != nullptr && path[0] != '\0') {
        if (const velmora::platform::SysError failed = traceOutput.Append(path)) {
            std::fprintf(stderr, "velmora: no trace: %s: %s\n", path, failed.Text().c_str());
        } else {
            traceOutput.Write(velmora::trace::TraceStartLine(
                "velmora", velmora::records::UtcTimestamp(velmora::records::UtcNowMs())));
            lineTrace.emplace([&traceOutput](std::string_view line) { traceOutput.Write(line); });
        }
    }

    QApplication application(argc, argv);
    velmora::CTolvaneApp app;
    return app.Run(startNs);
}
