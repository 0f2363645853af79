// Takes the screenshots of docs/screenshots: the tool as it first comes up,
// after a written board, and its two dialogs. Run it under a display, e.g.
//   xvfb-run -a -s "-screen 0 1280x800x24" velmora_screenshots docs/screenshots
// It starts the real application with no serial ports; a logo file given as
// a second argument is saved as the logo path first.
#include <unistd.h>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "app/CAboutDlg.h"
#include "app/CMainFrame.h"
#include "app/CTolvaneApp.h"
#include "controls/CFailPromptDlg.h"
#include "form/CTolvaneView.h"
#include "platform/ExecutableDir.h"
#include "settings/ConfigFile.h"
#include "write/StatusPanel.h"

namespace {

bool Save(const QPixmap& picture, const QString& path) {
    const bool saved = picture.save(path, "PNG");
    std::printf("%s %s\n", saved ? "wrote" : "could not write", qPrintable(path));
    return saved;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIR [LOGO.bmp]\n", argv[0]);
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    // No ports and a lock of our own, so that a running tool is not disturbed.
    const std::filesystem::path scratch =
        std::filesystem::temp_directory_path() / ("velmora-shots-" + std::to_string(::getpid()));
    std::filesystem::create_directories(scratch);
    std::filesystem::permissions(scratch, std::filesystem::perms::owner_all);
    ::setenv("VELMORA_PORTS", scratch.c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", scratch.c_str(), 1);

    if (argc == 3) {
        velmora::WriteConfigValue("BMP_FILE", "PATH",
                                  velmora::platform::ExecutableDir() + "config.ini",
                                  std::filesystem::absolute(argv[2]).string());
    }
    int qtArgc = 1;
    QApplication application(qtArgc, argv);
    QDir().mkpath(out);
    bool ok = true;
    {
        velmora::CTolvaneApp app;
        if (app.InitInstance()) return 1;
        velmora::CMainFrame* frame = app.MainFrame();
        (void)QTest::qWaitForWindowExposed(frame);
        QTest::qWait(500);
        ok &= Save(frame->grab(), out + "/first-look.png");

        velmora::FormState& form = frame->View()->Form();
        velmora::CountSuccess(form);
        velmora::ShowSucceeded(form, velmora::kSlot, velmora::kTextSucceeded);
        for (const velmora::ControlId id : velmora::kLegendControls)
            form.ui.SetVisible(id, false);
        QTest::qWait(200);
        ok &= Save(frame->grab(), out + "/after-write.png");

        velmora::CFailPromptDlg prompt(velmora::kProtocolModbus, 3);
        prompt.show();
        (void)QTest::qWaitForWindowExposed(&prompt);
        ok &= Save(prompt.grab(), out + "/failure-prompt.png");
        prompt.close();

        velmora::CAboutDlg about;
        about.show();
        (void)QTest::qWaitForWindowExposed(&about);
        ok &= Save(about.grab(), out + "/about.png");
        about.close();
        frame->close();
    }
    std::filesystem::remove_all(scratch);
    return ok ? 0 : 1;
}
