/*
 * Runs Qt's file dialog modally and hands back at most one job file path. The two choosers differ
 * in how they set the dialog up, then both end in Chosen, which turns a cancel or an empty
 * selection into an empty string, so callers need to test only for that.
 */
#include "form/JobFileDialog.h"

#include <QFileDialog>

#include "controls/QtText.h"

namespace velmora {

namespace {

QString Chosen(QFileDialog& dialog) {
    if (dialog.exec() != QDialog::Accepted) return {};
    const QStringList chosen = dialog.selectedFiles();
    return chosen.isEmpty() ? QString() : chosen.front();
}

}  // namespace

QString ChooseJobFileToOpen(const QString& folder) {
    QFileDialog dialog(nullptr, QTr("打开作业"), folder);
    dialog.setNameFilter(QTr(kJobFileFilter));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    return Chosen(dialog);
}

QString ChooseJobFileToSave(const QString& suggested) {
    QFileDialog dialog(nullptr, QTr("保存作业"), suggested);
    dialog.setNameFilter(QTr(kJobFileFilter));
    // Qt appends this to a name typed without a suffix, so "lot7" comes back as "lot7.vjob".
    dialog.setDefaultSuffix(QString::fromUtf8(kJobFileSuffix));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    return Chosen(dialog);
}

}  // namespace velmora
