/*
 * Lays out a fixed-size box with an icon, a version line and a default button, placed in dialog
 * units; the dialog owns all three through Qt's parent links.
 */
#include "app/CAboutDlg.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>

#include "controls/DialogUnits.h"
#include "controls/QtText.h"
#include "controls/WindowsFont.h"

namespace velmora {

CAboutDlg::CAboutDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("100"));
    setWindowTitle(QTr("关于 Tolvane"));
    setFont(DialogFont(QStringLiteral("MS Shell Dlg"), 9));
    // Taken from the font set just above: made before setFont, the units would measure the wrong
    // font.
    const DialogUnits du(font());
    setFixedSize(du.X(170), du.Y(62));

    auto* icon = new QLabel(this);
    // Only the position scales; the size stays 32 by 32 pixels to match the pixmap.
    const QRect iconRect = du.Rect(14, 14, 0, 0);
    icon->setGeometry(iconRect.x(), iconRect.y(), 32, 32);
    icon->setPixmap(QApplication::windowIcon().pixmap(32, 32));

    auto* text = new QLabel(QTr("Tolvane，1.0 版"), this);
    text->setGeometry(du.Rect(42, 14, 114, 8));

    auto* ok = new QPushButton(QTr("确定"), this);
    ok->setObjectName(QStringLiteral("1"));
    ok->setGeometry(du.Rect(113, 41, 50, 14));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

}  // namespace velmora
