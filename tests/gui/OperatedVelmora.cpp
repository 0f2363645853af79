// velmora as an operator runs it: the desktop tool's own application, with a
// finger that presses "自动写入" once the saved port is open ("单次写入" when
// the first argument is "single"; with "gang", velmora --gang's window and its
// "全部开始" once it is shown). For process tests that need a write under way
// in a real velmora process (signals, exit, the instance lock). The failure
// prompt's coming up is told on standard output: "prompt up".
#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <cstring>

#include "app/CMainFrame.h"
#include "app/CTolvaneApp.h"
#include "form/CTolvaneView.h"
#include "gangview/GangFrame.h"
#include "gangview/GangView.h"
#include "platform/Clock.h"

int main(int argc, char** argv) {
    using namespace velmora;
    const std::int64_t startNs = platform::MonotonicNs();
    const bool single = argc > 1 && std::strcmp(argv[1], "single") == 0;
    QApplication application(argc, argv);
    CTolvaneApp app;
    QTimer finger;
    finger.setInterval(50);
    if (argc > 1 && std::strcmp(argv[1], "gang") == 0) {
        QObject::connect(&finger, &QTimer::timeout, [&] {
            GangFrame* gang = app.Gang();
            if (gang == nullptr || !gang->isVisible()) return;
            finger.stop();
            gang->View()->StartAllButton()->click();
        });
        finger.start();
        return app.RunGang(startNs);
    }
    QObject::connect(&finger, &QTimer::timeout, [&] {
        CMainFrame* frame = app.MainFrame();
        if (frame == nullptr || !frame->View()->StartupFinished() ||
            frame->View()->Form().job.portOpen.load() != 1)
            return;
        finger.stop();
        static_cast<QPushButton*>(
            frame->View()->Control(single ? kSingleWriteButton : kAutoWriteButton))
            ->click();
    });
    finger.start();
    QTimer eye;
    eye.setInterval(50);
    QObject::connect(&eye, &QTimer::timeout, [&] {
        const QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || modal->objectName() != QStringLiteral("316")) return;
        eye.stop();
        std::printf("prompt up\n");
        std::fflush(stdout);
    });
    eye.start();
    return app.Run(startNs);
}
