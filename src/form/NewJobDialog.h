// 新建作业: the job's name, its order fields, the quantity and whether the
// operator must type the short code, with the logo and the settings the form
// shows now. Its fields carry object names, for the keyboard's tests.
#pragma once

#include <QDialog>
#include <functional>

#include "job/JobFile.h"

class QCheckBox;
class QLineEdit;
class QSpinBox;

namespace velmora {

class NewJobDialog : public QDialog {
    Q_OBJECT

  public:
    // settings: the form's protocol, baud, address, display switch and reply
    // end, shown and taken over; logoPath: the form's logo, changeable here.
    NewJobDialog(const job::Job& settings, const QString& logoPath, QWidget* parent);

    // The job as filled in (its logo not yet read) and the logo's path.
    job::Job Draft() const;
    QString LogoPath() const;

    // Asks for the logo file; the logo dialog unless replaced.
    void SetLogoChooser(std::function<QString()> chooser) { chooseLogo_ = std::move(chooser); }

    // 确定: refused, with a box, while the name or the logo is missing.
    void accept() override;

  private:
    job::Job settings_;
    QLineEdit* name_;
    QLineEdit* logo_;
    QSpinBox* quantity_;
    QLineEdit* order_;
    QLineEdit* customer_;
    QLineEdit* note_;
    QCheckBox* confirm_;
    std::function<QString()> chooseLogo_;
};

// "MODBUS，9600 波特，地址 1，显示开关打开，回复按静默结束": a job's settings in one line.
QString JobSettingsText(const job::Job& job);

}  // namespace velmora
