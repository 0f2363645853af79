#include "app/ShownReport.h"

#include <QEvent>
#include <QWidget>
#include <QWindow>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/Clock.h"

namespace velmora {

namespace {

void PrintShown(std::int64_t startNs) {
    const double ms = static_cast<double>(platform::MonotonicNs() - startNs) / 1e6;
    std::fprintf(stderr, "velmora: window shown after %.1f ms\n", ms);
    std::fflush(stderr);
}

// Watches the window's platform window for its first exposure and prints the
// line once that exposure has been handled, the first picture drawn.
class ShownReporter : public QObject {
  public:
    ShownReporter(QWindow& window, std::int64_t startNs) : QObject(&window), startNs_(startNs) {
        window.installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* window = static_cast<QWindow*>(watched);
        if (event->type() == QEvent::Expose && window->isExposed()) {
            window->removeEventFilter(this);
            QMetaObject::invokeMethod(
                this,
                [this] {
                    PrintShown(startNs_);
                    deleteLater();
                },
                Qt::QueuedConnection);
        }
        return false;
    }

  private:
    std::int64_t startNs_;
};

}  // namespace

void ReportWhenShown(QWidget& window, std::int64_t startNs) {
    const char* asked = std::getenv(kReportShownVariable);
    if (asked == nullptr || std::strcmp(asked, "1") != 0) return;
    // The platform window exists once the widget has been shown (or created).
    window.winId();
    if (QWindow* handle = window.windowHandle()) {
        if (handle->isExposed())
            PrintShown(startNs);
        else
            new ShownReporter(*handle, startNs);
    }
}

}  // namespace velmora
