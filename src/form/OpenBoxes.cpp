#include "form/OpenBoxes.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QList>
#include <QPointer>

#include "form/ConvertPictureDialog.h"

namespace velmora {

void AcknowledgeOpenBoxes() {
    // A menu that will not close ends the loop rather than spin on it.
    for (QPointer<QWidget> last; QWidget* popup = QApplication::activePopupWidget();) {
        if (popup == last) break;
        last = popup;
        popup->close();
    }
    // Answering one box may delete another: each is looked at only while it lives.
    QList<QPointer<QDialog>> dialogs;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QDialog*>(widget)) dialogs.append(dialog);
    for (const QPointer<QDialog>& dialog : dialogs) {
        if (dialog.isNull() || !dialog->isVisible() || !dialog->isModal()) continue;
        // A choice the operator has not made is not made for him: no file is
        // chosen, no picture converted and saved.
        if (qobject_cast<QFileDialog*>(dialog) != nullptr ||
            qobject_cast<ConvertPictureDialog*>(dialog) != nullptr)
            dialog->reject();
        else
            dialog->accept();
    }
}

}  // namespace velmora
