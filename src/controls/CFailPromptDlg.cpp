/*
 * Builds the whole prompt in its constructor: font, size, buttons, then the coloured message,
 * whose text comes from FailurePromptText. Both buttons only end the dialog, with accept or
 * reject.
 */
#include "controls/CFailPromptDlg.h"

#include <QPushButton>

#include "controls/CColorStaticST.h"
#include "controls/DialogUnits.h"
#include "controls/QtText.h"
#include "controls/WindowsFont.h"
#include "write/StatusPanel.h"

namespace velmora {

// The port number is cut to its low byte before it is stored, so 259 is kept and shown as 3.
CFailPromptDlg::CFailPromptDlg(int protocol, int portNumber, bool automaticRun, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      protocol_(protocol),
      portNumber_(portNumber & 0xFF) {
    setObjectName(QStringLiteral("316"));
    setWindowTitle(QStringLiteral("Velmora"));
    // Set before DialogUnits is made, since every position and size below is measured from this
    // font.
    setFont(DialogFont(QStringLiteral("MS Shell Dlg"), 8));
    const DialogUnits du(font());
    setFixedSize(du.X(273), du.Y(154));

    auto* ok = new QPushButton(QTr("确定"), this);
    ok->setObjectName(QStringLiteral("1"));
    // Centred: (273 - 93) / 2 = 90 units from the left edge.
    ok->setGeometry(du.Rect(90, 120, 93, 27));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* cancel = new QPushButton(QTr("取消"), this);
    cancel->setObjectName(QStringLiteral("2"));
    cancel->setGeometry(du.Rect(216, 133, 50, 14));
    // Never shown; Escape and the close box reach reject through QDialog itself.
    cancel->hide();
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    message_ = new CColorStaticST(this);
    message_->setObjectName(QStringLiteral("1015"));
    message_->setGeometry(du.Rect(41, 27, 204, 88));
    message_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    message_->setWordWrap(true);
    // The message keeps the dialog's own background.
    message_->setAutoFillBackground(false);

    // Red, as the byte order is 0x00BBGGRR.
    message_->SetTextColour(0x0000FF);
    message_->CreateTextFont(24);
    message_->setText(
        QString::fromStdString(FailurePromptText(protocol_, portNumber_, automaticRun)));
    ok->setFocus();
}

}  // namespace velmora
