/*
 * Asks for the details of a new job on top of connection settings that are passed in and shown but
 * cannot be edited here. Accepting requires a name and a logo path; the caller then collects the
 * result from Draft and LogoPath, which read the widgets directly. Nothing is written to disk
 * here.
 */
#include "form/NewJobDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>

#include "controls/QtText.h"
#include "form/LogoFileDialog.h"
#include "text/Tr.h"
#include "write/WriteJob.h"

namespace velmora {

namespace {

QLineEdit* NamedEdit(const char* name, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromUtf8(name));
    return edit;
}

// Trimming makes an entry of blanks alone come out empty, in line with the check in accept.
std::string Utf8Of(const QLineEdit* edit) {
    return edit->text().trimmed().toStdString();
}

}  // namespace

// Builds one line from the protocol name, baud rate and display switch. The address and the
// reply-end rule are added for protocols other than HART only, so a HART job's line goes from the
// baud rate straight to the switch.
QString JobSettingsText(const job::Job& job) {
    const bool hart = job.protocol == kProtocolHart;
    QString text = QString::fromUtf8(ProtocolName(job.protocol));
    text += QTr("，%1 波特").arg(job.baud);
    if (!hart) text += QTr("，地址 %1").arg(job.address);
    text += job.displaySwitch == kDisplaySwitchOn ? QTr("，显示开关打开") : QTr("，显示开关关闭");
    if (!hart)
        text += job.replyEnd == modbus::ReplyEndRule::Length ? QTr("，回复按长度结束")
                                                             : QTr("，回复按静默结束");
    return text;
}

// Each widget gets this dialog as its parent, which deletes it. The logo chooser is held as a
// function, and the button calls whichever one is set at the time of the click.
NewJobDialog::NewJobDialog(const job::Job& settings, const QString& logoPath, QWidget* parent)
    : QDialog(parent),
      settings_(settings),
      name_(NamedEdit("name", this)),
      logo_(NamedEdit("logo", this)),
      quantity_(new QSpinBox(this)),
      order_(NamedEdit("order", this)),
      customer_(NamedEdit("customer", this)),
      note_(NamedEdit("note", this)),
      confirm_(new QCheckBox(QTr("第一块板卡之前要求输入工单上的确认码"), this)),
      chooseLogo_([] { return ChooseLogoFile(QString()); }) {
    setWindowTitle(QTr("新建作业"));
    logo_->setText(logoPath);
    quantity_->setObjectName(QStringLiteral("quantity"));
    quantity_->setRange(0, job::kMaxJobQuantity);
    // A spin box shows this text in place of its minimum, so a quantity of 0 reads 不限 and Draft
    // passes on 0.
    quantity_->setSpecialValueText(QTr("不限"));
    confirm_->setObjectName(QStringLiteral("confirm"));

    auto* chooseLogo = new QPushButton(QTr("选择…"), this);
    connect(chooseLogo, &QPushButton::clicked, this, [this] {
        // A cancelled choice, or no chooser at all, gives an empty path, and the path already in
        // the field stays.
        const QString path = chooseLogo_ ? chooseLogo_() : QString();
        if (!path.isEmpty()) logo_->setText(path);
    });
    auto* logoRow = new QHBoxLayout;
    logoRow->addWidget(logo_, 1);
    logoRow->addWidget(chooseLogo);

    auto* form = new QFormLayout;
    form->addRow(QTr("作业名称："), name_);
    form->addRow(QTr("位图文件："), logoRow);
    form->addRow(QTr("通讯参数："), new QLabel(JobSettingsText(settings_), this));
    form->addRow(QTr("数量："), quantity_);
    form->addRow(QTr("订单号："), order_);
    form->addRow(QTr("客户："), customer_);
    form->addRow(QTr("备注："), note_);
    form->addRow(QString(), confirm_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QTr("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QTr("取消"));
    // Ok runs the accept below, which may keep the dialog open.
    connect(buttons, &QDialogButtonBox::accepted, this, &NewJobDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &NewJobDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    name_->setFocus();
}

void NewJobDialog::accept() {
    // The name and the logo are asked for here; the rest is checked as the
    // file is made.
    const char* missing = name_->text().trimmed().isEmpty()   ? N_("请输入作业名称。")
                          : logo_->text().trimmed().isEmpty() ? N_("请选择位图文件。")
                                                              : nullptr;
    // With both fields blank the name is reported first. Returning before QDialog::accept leaves
    // the dialog open with the entries intact.
    if (missing != nullptr) {
        QMessageBox box(QMessageBox::Warning, windowTitle(), QTr(missing), QMessageBox::Ok, this);
        box.exec();
        return;
    }
    QDialog::accept();
}

// Starts from a copy of the settings, so the protocol, baud rate and other values without a field
// carry over unchanged. The logo path is not put in the draft; the caller takes it from LogoPath.
job::Job NewJobDialog::Draft() const {
    job::Job draft = settings_;
    draft.name = Utf8Of(name_);
    draft.order = Utf8Of(order_);
    draft.customer = Utf8Of(customer_);
    draft.note = Utf8Of(note_);
    draft.quantity = quantity_->value();
    draft.confirm = confirm_->isChecked();
    return draft;
}

QString NewJobDialog::LogoPath() const {
    return logo_->text().trimmed();
}

}  // namespace velmora
