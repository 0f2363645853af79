/*
 * Settles the command line and the environment before the QApplication exists, then runs one of
 * two windows. Help, --job and --lang are read in separate passes, so help wins wherever it
 * stands, and a bad option value ends the program with the usage status. The language is set next,
 * then the display is checked. With --gang the gang window runs and the trace set-up is skipped;
 * otherwise the trace is opened before the main window starts.
 */
#include <QApplication>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "app/CTolvaneApp.h"
#include "platform/Clock.h"
#include "platform/OutputFile.h"
#include "records/RecordTime.h"
#include "settings/ConfigPath.h"
#include "settings/LanguageSetting.h"
#include "trace/LineTrace.h"
#include "write/ExitStatus.h"

namespace {

constexpr std::string_view kGangOption = "--gang";
constexpr std::string_view kJobOption = "--job";
constexpr std::string_view kLangOption = "--lang";

constexpr const char* kUsage =
    "Usage: velmora [--gang] [--job FILE] [--lang zh_CN|en|auto] [Qt options]\n"
    "The desktop tool that writes the start-up logo into display boards over\n"
    "MODBUS RTU or HART.\n"
    "\n"
    "  --gang        the gang window (several fixtures, one station each) in place\n"
    "                of the main window\n"
    "  --job FILE    open with the production job FILE (.vjob, made by 作业 >\n"
    "                新建作业 or velmora-cli job new) in place of the one last open\n"
    "  --lang zh_CN|en|auto\n"
    "                the language of the window: Simplified Chinese (the default),\n"
    "                English, or the system's (auto: LC_ALL, LC_MESSAGES, LANG);\n"
    "                default: LANGUAGE in [UI] of config.ini, which the menu\n"
    "                语言 / Language sets\n"
    "  --help, -h    this text\n"
    "  Qt's own options (-platform NAME, -style NAME, ...) are taken as Qt takes them.\n"
    "\n"
    "Environment: VELMORA_TRACE=FILE traces every frame on the line to FILE;\n"
    "VELMORA_PORTS=DIR makes DIR/comN the only COM ports; QT_QPA_PLATFORM chooses\n"
    "Qt's platform (offscreen runs without a display).\n"
    "Needs a display (DISPLAY or WAYLAND_DISPLAY); velmora-cli writes boards without\n"
    "one (velmora-cli --help).\n"
    "Exit status: 0 closed; 1 another instance runs; 64 --job without a file or\n"
    "--lang without zh_CN, en or auto;\n"
    "69 no display.\n";

bool IsHelp(std::string_view arg) {
    return arg == "--help" || arg == "-h" || arg == "-help";
}

// An empty value counts as unset, so DISPLAY= is the same as no DISPLAY at all.
bool Set(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0';
}

// Whether Qt would be asked for a platform that draws on a display (X11 or
// Wayland, Qt's choice when none is named) while the environment names none.
// Qt would abort there; this says why in plain words instead.
bool DisplayMissing(int argc, char** argv) {
#ifdef _WIN32
    (void)argc;
    (void)argv;
    return false;
#else
    // The environment gives the starting value and -platform replaces it; of several, the last
    // wins. An empty string leaves the choice to Qt.
    std::string platform = Set("QT_QPA_PLATFORM") ? std::getenv("QT_QPA_PLATFORM") : "";
    for (int i = 1; i + 1 < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "-platform" || arg == "--platform") platform = argv[i + 1];
    }
    // "xcb;offscreen": the first that loads is taken, so any entry without a
    // display will do.
    bool needsDisplay = true;
    std::size_t start = 0;
    // With "xcb;offscreen" (13 characters) the first pass takes 0 to 3, "xcb", and the second 4 to
    // 13, "offscreen"; start is then 14 and the loop ends. The min turns a missing separator into
    // the end of the string. An empty string gets one pass that changes nothing.
    while (start <= platform.size()) {
        const std::size_t end = std::min(platform.find(';', start), platform.size());
        const std::string name = platform.substr(start, end - start);
        // Drops parameters after a colon, so "wayland:x" is judged as "wayland"; without a colon
        // the whole name stays.
        const std::string base = name.substr(0, name.find(':'));
        if (!base.empty() && base != "xcb" && base.rfind("wayland", 0) != 0) needsDisplay = false;
        start = end + 1;
    }
    return needsDisplay && !Set("DISPLAY") && !Set("WAYLAND_DISPLAY");
#endif
}

}  // namespace

int main(int argc, char** argv) {
    // The reference point of the start-up report (app/ShownReport.h).
    const std::int64_t startNs = velmora::platform::MonotonicNs();

    for (int i = 1; i < argc; ++i) {
        if (IsHelp(argv[i])) {
            std::fputs(kUsage, stdout);
            return 0;
        }
    }
    // --job FILE: the job to open with.
    std::string jobPath;
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) != kJobOption) continue;
        if (i + 1 >= argc || argv[i + 1][0] == '\0') {
            std::fputs("velmora: --job needs a job file (velmora --help)\n", stderr);
            return velmora::ExitCode(velmora::ExitStatus::kUsage);
        }
        // Steps over the file name so that this loop does not read it as an option; a later --job
        // replaces an earlier one.
        jobPath = argv[++i];
    }
    // --lang WORD (or --lang=WORD): the language, over config.ini's.
    std::optional<velmora::text::LanguageChoice> language;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        std::optional<std::string_view> word;
        // A --lang in last place leaves word unset, and the test below turns that into the usage
        // error.
        if (arg == kLangOption && i + 1 < argc) word = argv[++i];
        // Seven characters are compared: "--lang=en" matches and leaves "en" as the word.
        if (arg.substr(0, kLangOption.size() + 1) == "--lang=")
            word = arg.substr(kLangOption.size() + 1);
        if (arg == kLangOption || word) {
            language = word ? velmora::text::ParseLanguageChoice(*word) : std::nullopt;
            if (!language) {
                std::fputs("velmora: --lang takes zh_CN, en or auto (velmora --help)\n", stderr);
                return velmora::ExitCode(velmora::ExitStatus::kUsage);
            }
        }
    }
    // Must come before CTolvaneApp is built, because its constructor installs Qt's translations
    // for the language then in force.
    velmora::text::SetLanguage(
        velmora::ChosenLanguage(language, velmora::InitConfigPath().configPath));
    if (DisplayMissing(argc, argv)) {
        std::fputs(
            "velmora: no display: neither DISPLAY nor WAYLAND_DISPLAY is set, and the window\n"
            "needs one. Start it in a desktop session (or give -platform offscreen);\n"
            "velmora-cli writes boards without a window (velmora-cli --help).\n",
            stderr);
        return velmora::ExitCode(velmora::ExitStatus::kNoDisplay);
    }

    // --gang: the window of several stations. Each station is a velmora-cli
    // of its own; with VELMORA_TRACE each traces its own line.
    bool gang = false;
    for (int i = 1; i < argc; ++i)
        gang = gang || std::string_view(argv[i]) == kGangOption;
    if (gang) {
        // Declared before app so that it is destroyed after it: the windows that app owns need a
        // living QApplication.
        QApplication application(argc, argv);
        velmora::CTolvaneApp app;
        app.SetStartJob(jobPath);
        return app.RunGang(startNs);
    }

    // Declared ahead of the tracer and the app, so it is destroyed after both: the tracer's
    // callback refers to this file, and the app's ports are gone before either.
    velmora::platform::OutputFile traceOutput;
    std::optional<velmora::trace::LineTrace> lineTrace;
    if (const char* path = std::getenv(velmora::trace::kTraceVariable);
        path != nullptr && path[0] != '\0') {
        // A trace file that cannot be opened costs only the trace; the tool says so and starts all
        // the same.
        if (const velmora::platform::SysError failed = traceOutput.Append(path)) {
            std::fprintf(stderr, "velmora: no trace: %s: %s\n", path, failed.Text().c_str());
        } else {
            // Written before the tracer exists, so that this line stands ahead of the lines the
            // tracer writes.
            traceOutput.Write(velmora::trace::TraceStartLine(
                "velmora", velmora::records::UtcTimestamp(velmora::records::UtcNowMs())));
            lineTrace.emplace([&traceOutput](std::string_view line) { traceOutput.Write(line); });
        }
    }

    QApplication application(argc, argv);
    velmora::CTolvaneApp app;
    app.SetStartJob(jobPath);
    return app.Run(startNs);
}
