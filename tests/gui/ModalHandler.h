// Runs a handler, from the event loop, on each modal dialog of a type that
// comes up while the watch lives. Each watch has its own timer, so one
// dialog's handler may bring up another (a question over the dialog) that a
// second watch answers.
#pragma once

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <utility>

namespace velmora::test {

template <typename T>
class ModalHandler {
  public:
    explicit ModalHandler(std::function<void(T*)> handler) : handler_(std::move(handler)) {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* modal = qobject_cast<T*>(QApplication::activeModalWidget());
            if (modal == nullptr || modal == handled_) return;
            handled_ = modal;
            handler_(modal);
        });
        timer_.start();
    }

  private:
    std::function<void(T*)> handler_;
    QTimer timer_;
    QPointer<T> handled_;
};

}  // namespace velmora::test
