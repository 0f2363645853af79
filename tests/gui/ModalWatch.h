// Watches, while it lives, for the modal dialogs that come up (message boxes,
// the failure prompt), notes each one and closes it as an operator would, so
// that a test driving the form is never left hanging on a box.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <vector>

namespace velmora::test {

class ModalWatch {
  public:
    struct Seen {
        QString title;
        QString text;  // a message box's text
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QObject* parent = nullptr;
        QString objectName;
        QRect geometry;  // where it came up, frame included
    };

    // onModal, when given, runs on each dialog before it is closed.
    explicit ModalWatch(std::function<void(QWidget*)> onModal = {}) : onModal_(std::move(onModal)) {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
        timer_.start();
    }

    const std::vector<Seen>& All() const { return seen_; }
    void Clear() { seen_.clear(); }

  private:
    void Poll() {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || modal == handled_) return;
        handled_ = modal;
        Seen seen{modal->windowTitle(), {},
                  QMessageBox::NoIcon,  modal->parent(),
                  modal->objectName(),  modal->frameGeometry()};
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            seen.text = box->text();
            seen.icon = box->icon();
        }
        seen_.push_back(seen);
        if (onModal_) onModal_(modal);
        // Accepted with its OK button where it has one.
        if (auto* box = qobject_cast<QMessageBox*>(modal); box && box->button(QMessageBox::Ok))
            box->button(QMessageBox::Ok)->click();
        else
            modal->close();
    }

    std::function<void(QWidget*)> onModal_;
    QTimer timer_;
    QPointer<QWidget> handled_;
    std::vector<Seen> seen_;
};

}  // namespace velmora::test
