#include "form/LogoFileDialog.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLocale>

#include "controls/QtText.h"
#include "form/CTolvaneView.h"

namespace velmora {

namespace {

// Columns of the dialog's file system model.
constexpr int kSizeColumn = 1;
constexpr int kDateColumn = 3;

// Qt's file model writes sizes and dates in the system's locale (English in
// the C locale); this writes them in the tool's, as Chinese does.
class LocaleFormats : public QIdentityProxyModel {
  public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (files == nullptr || role != Qt::DisplayRole)
            return QIdentityProxyModel::data(index, role);
        const QModelIndex source = mapToSource(index);
        if (index.column() == kSizeColumn && !files->isDir(source))
            return QLocale().formattedDataSize(files->size(source));
        if (index.column() == kDateColumn)
            return QLocale().toString(files->lastModified(source), QLocale::ShortFormat);
        return QIdentityProxyModel::data(index, role);
    }
};

}  // namespace

QStringList LogoFileFilters() {
    return {QTr("位图 (*.bmp)"), QTr("图片 (*.png *.jpg *.jpeg *.gif *.svg *.webp *.tif *.tiff)")};
}

QString ChooseLogoFile(const QString& folder) {
    QFileDialog dialog(nullptr, QString::fromUtf8(kChooseBitmapText), folder);
    dialog.setNameFilters(LogoFileFilters());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setProxyModel(new LocaleFormats(&dialog));
    if (dialog.exec() != QDialog::Accepted) return {};
    const QStringList chosen = dialog.selectedFiles();
    return chosen.isEmpty() ? QString() : chosen.front();
}

}  // namespace velmora
