#include "form/OpenBoxes.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QPointer>

namespace velmora {

void AcknowledgeOpenBoxes() {
    // A menu that will not close ends the loop rather than spin on it.
    for (QPointer<QWidget> last; QWidget* popup = QApplication::activePopupWidget();) {
        if (popup == last) break;
        last = popup;
        popup->close();
    }
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(widget);
        if (dialog == nullptr || !dialog->isVisible() || !dialog->isModal()) continue;
        if (qobject_cast<QFileDialog*>(dialog) != nullptr)
            dialog->reject();
        else
            dialog->accept();
    }
}

}  // namespace velmora
