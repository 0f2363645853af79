#include <QApplication>

#include "app/CTolvaneApp.h"
#include "platform/Clock.h"

int main(int argc, char** argv) {
    // The reference point of the start-up report (app/ShownReport.h).
    const std::int64_t startNs = velmora::platform::MonotonicNs();
    QApplication application(argc, argv);
    velmora::CTolvaneApp app;
    return app.Run(startNs);
}
