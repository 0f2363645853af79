// velmora as an operator runs it: the desktop tool's own application, with a
// finger that presses "自动写入" once the saved port is open. For process tests
// that need a write under way in a real velmora process (signals, exit, the
// instance lock).
#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include "app/CMainFrame.h"
#include "app/CTolvaneApp.h"
#include "form/CTolvaneView.h"
#include "platform/Clock.h"

int main(int argc, char** argv) {
    using namespace velmora;
    const std::int64_t startNs = platform::MonotonicNs();
    QApplication application(argc, argv);
    CTolvaneApp app;
    QTimer finger;
    finger.setInterval(50);
    QObject::connect(&finger, &QTimer::timeout, [&] {
        CMainFrame* frame = app.MainFrame();
        if (frame == nullptr || !frame->View()->StartupFinished() ||
            frame->View()->Form().job.portOpen.load() != 1)
            return;
        finger.stop();
        static_cast<QPushButton*>(frame->View()->Control(kAutoWriteButton))->click();
    });
    finger.start();
    return app.Run(startNs);
}
