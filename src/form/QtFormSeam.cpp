#include "form/QtFormSeam.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QScreen>
#ifdef Q_OS_WIN
#include <QWinEventNotifier>
#else
#include <QSocketNotifier>
#endif
#include <QThread>
#include <cstdio>
#include <type_traits>

#include "controls/CColorStaticST.h"
#include "controls/CFailPromptDlg.h"
#include "controls/QtText.h"
#include "form/CTolvaneView.h"
#include "platform/ComPorts.h"
#include "platform/ManualResetEvent.h"
#include "text/Tr.h"
#include "write/PortOpenFailure.h"
#include "write/StatusPanel.h"

namespace velmora {

namespace {
QString Utf8(const std::string& text) {
    return QString::fromStdString(text);
}

// A box's text as one line, for standard error: each run of line breaks
// becomes one space.
std::string OneLine(const std::string& text) {
    std::string line;
    for (const char c : text) {
        if (c != '\n')
            line += c;
        else if (!line.empty() && line.back() != ' ')
            line += ' ';
    }
    return line;
}

// A message box over its owner's window; while that window is not shown yet
// (the start-up's own messages) it goes to the middle of the screen instead
// of over where the hidden window would be.
class OwnedMessageBox : public QMessageBox {
  public:
    using QMessageBox::QMessageBox;

  protected:
    void showEvent(QShowEvent* event) override {
        QMessageBox::showEvent(event);  // sizes the box and places it over the owner
        const QWidget* owner = parentWidget();
        if (owner != nullptr && owner->window()->isVisible()) return;
        if (const QScreen* screen = this->screen())
            move(screen->availableGeometry().center() - rect().center());
    }
};
}  // namespace

template <typename Call>
auto QtFormSeam::OnUiThread(Call&& call) {
    using Result = std::invoke_result_t<Call>;
    if (QThread::currentThread() == view_.thread()) return call();
    // The result is stored by the call itself, on the user-interface thread.
    std::conditional_t<std::is_void_v<Result>, int, Result> result{};
    uiCall_.Run([&] {
        if constexpr (std::is_void_v<Result>)
            call();
        else
            result = call();
    });
    if constexpr (!std::is_void_v<Result>) return result;
}

void QtFormSeam::ShowBanner(BannerState state, const std::string& text) {
    OnUiThread([&] {
        CColorStaticST* banner = view_.Banner();
        banner->CreateTextFont(30);
        banner->SetBackColour(BannerColour(state));
        banner->SetTextColour(0x000000);
        banner->setText(Utf8(BannerLayoutText(text)));
    });
}

void QtFormSeam::SetProgressRange(int maximum) {
    OnUiThread([&] {
        auto* bar = static_cast<QProgressBar*>(view_.Control(kProgressBar));
        bar->setRange(0, maximum);
        bar->setValue(0);
    });
}

void QtFormSeam::StepProgress() {
    OnUiThread([&] {
        auto* bar = static_cast<QProgressBar*>(view_.Control(kProgressBar));
        // A stepping bar that passes its end starts again from the beginning.
        const int next = bar->value() >= bar->maximum() ? bar->minimum() + 1 : bar->value() + 1;
        bar->setValue(next);
    });
}

void QtFormSeam::ResetProgress() {
    OnUiThread([&] { static_cast<QProgressBar*>(view_.Control(kProgressBar))->setValue(0); });
}

void QtFormSeam::SetEnabled(ControlId id, bool enabled) {
    OnUiThread([&] {
        if (enabled && closing_) return;
        view_.Control(id)->setEnabled(enabled);
    });
}

void QtFormSeam::SetVisible(ControlId id, bool visible) {
    OnUiThread([&] { view_.Control(id)->setVisible(visible); });
}

std::string QtFormSeam::Text(ControlId id) {
    return OnUiThread([&]() -> std::string {
        QWidget* control = view_.Control(id);
        if (auto* combo = qobject_cast<QComboBox*>(control))
            return combo->currentText().toStdString();
        if (auto* edit = qobject_cast<QLineEdit*>(control)) return edit->text().toStdString();
        if (auto* label = qobject_cast<QLabel*>(control)) return label->text().toStdString();
        if (auto* button = qobject_cast<QAbstractButton*>(control))
            return button->text().toStdString();
        return {};
    });
}

void QtFormSeam::SetText(ControlId id, const std::string& text) {
    OnUiThread([&] {
        QWidget* control = view_.Control(id);
        if (auto* edit = qobject_cast<QLineEdit*>(control))
            edit->setText(Utf8(text));
        else if (auto* label = qobject_cast<QLabel*>(control))
            label->setText(Utf8(text));
        else if (auto* button = qobject_cast<QAbstractButton*>(control))
            button->setText(Utf8(text));
    });
}

void QtFormSeam::ComboClear(ControlId box) {
    OnUiThread([&] { static_cast<QComboBox*>(view_.Control(box))->clear(); });
}

void QtFormSeam::ComboAdd(ControlId box, const std::string& text, int data) {
    OnUiThread([&] {
        auto* combo = static_cast<QComboBox*>(view_.Control(box));
        combo->addItem(Utf8(text), data);
        // Not-selected is kept: a Windows list box gets no selection by adding.
        if (combo->count() == 1) combo->setCurrentIndex(-1);
        if (box == kComBox) {
            combo->setItemData(combo->count() - 1, Utf8(platform::ComDevicePath(data)),
                               Qt::ToolTipRole);
        }
    });
}

bool QtFormSeam::ComboSelectByData(ControlId box, int value) {
    return OnUiThread([&] {
        auto* combo = static_cast<QComboBox*>(view_.Control(box));
        const int index = combo->findData(value);
        combo->setCurrentIndex(index);
        return index >= 0;
    });
}

void QtFormSeam::ComboClearSelection(ControlId box) {
    OnUiThread([&] { static_cast<QComboBox*>(view_.Control(box))->setCurrentIndex(-1); });
}

std::optional<int> QtFormSeam::ComboSelectedData(ControlId box) {
    return OnUiThread([&]() -> std::optional<int> {
        auto* combo = static_cast<QComboBox*>(view_.Control(box));
        if (combo->currentIndex() < 0) return std::nullopt;
        return combo->currentData().toInt();
    });
}

void QtFormSeam::SetWaitCursor(bool on) {
    OnUiThread([&] {
        if (on == waitCursor_) return;
        waitCursor_ = on;
        if (on)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    });
}

void QtFormSeam::ShowLogoPreview(const BmpPicture* picture) {
    OnUiThread([&] { view_.ShowLogoPicture(picture); });
}

void QtFormSeam::MessageBox(BoxKind kind, const std::string& text) {
    OnUiThread([&] {
        if (closing_) {
            Notice(OneLine(text));
            return;
        }
        const QString shown = Utf8(text::ShownText(text));
        if (kind == BoxKind::Form) {
            OwnedMessageBox box(QMessageBox::Critical, QTr("错误"), shown, QMessageBox::Ok, &view_);
            box.exec();
        } else {
            OwnedMessageBox box(QMessageBox::Warning, QStringLiteral("Velmora"), shown,
                                QMessageBox::Ok, view_.window());
            box.exec();
        }
    });
}

void QtFormSeam::ShowFailurePrompt(int protocol, int portNumber, bool automaticRun) {
    OnUiThread([&] {
        if (closing_) {
            Notice(OneLine(FailurePromptText(protocol, portNumber, automaticRun)));
            return;
        }
        CFailPromptDlg prompt(protocol, portNumber, automaticRun);
        prompt.exec();
    });
}

void QtFormSeam::PortOpened(const PortOpenFailure* failure) {
    // The box keeps its text; the cause and the device stand on the notice
    // line, and on standard error for whoever started the tool.
    if (failure != nullptr) Notice(failure->Text());
    const QString text = failure != nullptr ? Utf8(failure->NoticeText()) : QString();
    OnUiThread([&] { view_.ShowPortTrouble(text); });
}

void QtFormSeam::Notice(const std::string& text) {
    std::fprintf(stderr, "velmora: %s\n", text.c_str());
    std::fflush(stderr);
}

void QtFormSeam::SettingsSaved(bool saved, const std::string& configPath) {
    OnUiThread([&] { view_.ShowSettingsSaved(saved, configPath); });
}

void QtFormSeam::PumpUntil(const platform::ManualResetEvent& event) {
    if (QThread::currentThread() != view_.thread()) {
        event.Wait(platform::kWaitForever);
        return;
    }
    // The notifier wakes the dispatcher when the event is set. Events are
    // processed one batch at a time rather than by a nested QEventLoop: a
    // loop's exec() returns at once while the application is quitting, and
    // this wait would then spin without carrying out the workers' calls.
#ifdef Q_OS_WIN
    QWinEventNotifier notifier(event.Handle());
#else
    QSocketNotifier notifier(event.Fd(), QSocketNotifier::Read);
#endif
    while (!event.IsSet())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

}  // namespace velmora
