// Takes the screenshots of the gang window in docs/screenshots: sixteen tiles
// in their states, driven by stand-in stations (velmora_fake_station) so that the
// picture needs no boards: stations writing, one whose board failed, one
// that cannot open its port, one killed, and one tile without a port. Run it
// under a display, e.g.
//   xvfb-run -a -s "-screen 0 1280x1024x24" velmora_gang_screenshots OUT.png LOGO.bmp
// and with QT_SCALE_FACTOR=2 for the window at twice the scale.
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QPixmap>
#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/CTolvaneApp.h"
#include "gangview/GangFrame.h"
#include "gangview/GangView.h"
#include "gangview/StationRunner.h"
#include "gangview/StationTile.h"
#include "settings/ConfigFile.h"
#include "settings/ConfigKeys.h"
#include "settings/LanguageSetting.h"

int main(int argc, char** argv) {
    using namespace velmora;
    // --lang WORD: the window in that language, as config.ini's would have it.
    std::string language = "zh_CN";
    if (argc > 2 && std::strcmp(argv[1], "--lang") == 0) {
        language = argv[2];
        argc -= 2;
        argv += 2;
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s [--lang WORD] OUTPUT.png LOGO.bmp\n", argv[0]);
        return 2;
    }
    const std::filesystem::path scratch = std::filesystem::temp_directory_path() /
                                          ("velmora-gang-shots-" + std::to_string(::getpid()));
    std::filesystem::create_directories(scratch);
    ::setenv("VELMORA_FAKE_STATIONS", scratch.c_str(), 1);
    ::setenv("VELMORA_PORTS", scratch.c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", scratch.c_str(), 1);
    const std::string config = (scratch / "config.ini").string();
    WriteConfigValue(kSectionUi, kKeyLanguage, config, language);
    text::SetLanguage(ChosenLanguage(std::nullopt, config));
    WriteConfigValue(kSectionBitmap, kKeyBitmapPath, config,
                     std::filesystem::absolute(argv[2]).string());
    const char* modes[kStationCount] = {"write", "write", "fail",  "write", "write", "write",
                                        "error", "",      "write", "write", "write", "write",
                                        "write", "write", "write", ""};
    for (int i = 0; i < kStationCount; ++i) {
        if (modes[i][0] == '\0') continue;
        WriteConfigValue(kSectionGang, kKeyGangPortPrefix + std::to_string(i + 1), config,
                         std::to_string(i + 3));
        std::ofstream(scratch / ("COM" + std::to_string(i + 3))) << modes[i];
    }

    int qtArgc = 1;
    QApplication application(qtArgc, argv);
    CTolvaneApp app;  // the application's icon, resources and fonts
    auto* view = new GangView;
    view->SetConfigPath(config);
    view->SetStationProgram(QStringLiteral(VELMORA_FAKE_STATION));
    view->OnInitialUpdate();
    GangFrame frame(view);
    frame.show();
    (void)QTest::qWaitForWindowExposed(&frame);
    view->StartAll();
    // Station 6 is killed once it has written a board or two.
    (void)QTest::qWaitFor([&] { return view->Runner(5)->State().Written() >= 2; }, 10000);
    ::kill(static_cast<pid_t>(view->Runner(5)->ProcessId()), SIGKILL);
    QTest::qWait(900);
    const bool saved = frame.grab().save(QString::fromLocal8Bit(argv[1]), "PNG");
    std::printf("%s %s\n", saved ? "wrote" : "could not write", argv[1]);
    view->StopAll();
    (void)QTest::qWaitFor([&] { return !view->AnyActive(); }, 10000);
    std::filesystem::remove_all(scratch);
    return saved ? 0 : 1;
}
