// "转换图片": turns a picture that is not a logo bitmap into one. It shows the
// source, the result at the board's own size and enlarged four times as the
// display shows it, and a control for each conversion option; the result
// follows every change of a control at once. It starts with the options
// saved last time, or, where none are, with those recommended for the
// picture (logo::RecommendOptions); "推荐设置" takes the recommended ones at
// any time, and a line under the result says what they are. 确定 writes the
// result as NAME-logo.bmp beside the source (asking before it replaces a
// file, and where to save when that folder cannot take it); 取消 writes
// nothing.
//
// On a screen whose free area is smaller than the dialog (QT_SCALE_FACTOR=2
// on 1280 x 1024) the dialog keeps to that area and everything above the
// buttons scrolls; the buttons stay in view.
#pragma once

#include <QDialog>
#include <QImage>
#include <QMargins>
#include <QRect>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "logo/ConvertOptions.h"
#include "logo/ConvertedLogo.h"
#include "logo/LogoConversion.h"
#include "logo/RecommendOptions.h"
#include "picture/DecodePicture.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QScrollArea;
class QSlider;
class QSpinBox;

namespace velmora {

// The form box text that tells the operator why a picture cannot be converted.
const char* PictureErrorText(picture::DecodeError error);

class ConvertPictureDialog : public QDialog {
    Q_OBJECT

  public:
    // sourcePath: the picture chosen, decoded with the saved options (or the
    // defaults where none are saved) into decoded (Ok); the controls start at
    // saved, or at the options recommended for the picture.
    ConvertPictureDialog(const QString& sourcePath, picture::DecodedPicture decoded,
                         const std::optional<logo::ConvertOptions>& saved,
                         QWidget* parent = nullptr);
    ~ConvertPictureDialog() override;

    // The file the result goes to when the source's folder takes it.
    static QString DefaultTarget(const QString& sourcePath);

    // Asks where to save, starting at the suggested path; empty when the
    // operator cancels. Qt's save dialog unless replaced.
    void SetSaveChooser(std::function<QString(const QString& suggested)> chooser) {
        chooseSave_ = std::move(chooser);
    }

    const logo::ConvertOptions& Options() const { return options_; }
    // What "推荐设置" last recommended (at the start: for the options it started with).
    const logo::Recommendation& Recommended() const { return recommended_; }
    const logo::ConvertedLogo& Result() const { return result_; }
    // The file written by 确定; empty until then.
    const QString& SavedPath() const { return savedPath_; }

    // 确定: writes the result, then closes the dialog; it stays open when the
    // operator declines to replace a file or cancels the choice of a place.
    void accept() override;

    // "推荐设置": the options recommended for the picture, keeping the
    // rotation, mirroring and invert in force.
    void Recommend();

  protected:
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void BuildControls();
    void ShowOptions();
    void TakeControls();
    void DrawAgainIfResized(const logo::ConvertOptions& before);
    void Convert();
    // Sizes the dialog for the screen's free area when that area or the
    // window's decoration has changed since the last time; with keepOnScreen
    // it then moves the dialog back onto that area where it stands out.
    void FitToScreen(bool keepOnScreen);
    void TakePicture(logo::RgbaPicture picture);
    bool WriteResult(const QString& path);
    QString AskWhereToSave(const QString& suggested);
    bool ConfirmReplace(const QString& path);

    QString sourcePath_;
    QSize sourceSize_;
    std::unique_ptr<logo::LogoConversion> conversion_;
    // A picture drawn at the size the options ask for (SVG) is drawn again
    // when that size changes.
    bool scalable_ = false;
    QImage sourceFitted_;  // the source at the size it is shown, alpha kept
    logo::ConvertOptions options_;
    logo::Recommendation recommended_;
    logo::ConvertedLogo result_{};
    QString savedPath_;
    std::function<QString(const QString&)> chooseSave_;
    bool showing_ = false;  // controls being set from options_, not by the operator
    // The free area and the window manager's decoration the size was last
    // fitted to.
    QRect fittedArea_;
    QMargins fittedDecoration_;

    QLabel* source_ = nullptr;
    QLabel* trueSize_ = nullptr;
    QLabel* enlarged_ = nullptr;
    QLabel* summary_ = nullptr;
    QLabel* recommendation_ = nullptr;
    QScrollArea* scroller_ = nullptr;
    QComboBox* scaling_ = nullptr;
    QComboBox* background_ = nullptr;
    QCheckBox* autoThreshold_ = nullptr;
    QSlider* threshold_ = nullptr;
    QSpinBox* thresholdValue_ = nullptr;
    QComboBox* dither_ = nullptr;
    QComboBox* rotation_ = nullptr;
    QCheckBox* invert_ = nullptr;
    QCheckBox* mirrorHorizontal_ = nullptr;
    QCheckBox* mirrorVertical_ = nullptr;
};

}  // namespace velmora
