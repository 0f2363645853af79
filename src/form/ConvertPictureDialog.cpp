/*
 * Shows a decoded picture beside its logo conversion and writes the result as a bitmap file.
 * Control and data go round one loop: a moved control runs TakeControls, which copies the controls
 * into options_, has a scalable picture drawn again if its size is affected, and calls Convert to
 * refresh result_ and the previews. ShowOptions goes the other way, from options_ to the controls,
 * with showing_ set so that the loop is not entered from inside. conversion_ must exist before
 * Convert or Recommend runs, which is why the constructor takes the picture in before it converts.
 * FitToScreen works apart from this, driven by show, move and resize events.
 */
#include "form/ConvertPictureDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSlider>
#include <QSpinBox>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "controls/QtText.h"
#include "form/LogoDisplayImage.h"
#include "form/LogoFileDialog.h"
#include "logo/ConvertOptionsText.h"
#include "logo/LogoBmp.h"
#include "platform/Files.h"
#include "text/Tr.h"

namespace velmora {

namespace {

// A label of the conversion's options in the current language.
QString ShownLabel(std::string_view label) {
    return QString::fromStdString(text::ShownText(std::string(label)));
}

using logo::Background;
using logo::ConvertOptions;
using logo::Dither;

constexpr int kSourceBoxWidth = 256;
constexpr int kSourceBoxHeight = 192;
// At this factor a 128 by 48 result is shown at 512 by 192.
constexpr int kEnlarged = 4;
// Only a first position: Convert, which follows ShowOptions wherever that is called, replaces it
// with the threshold the conversion has chosen.
constexpr int kAutoThresholdShown = 128;  // where the slider rests while "自动" is on

// A list's entries are the labels of its option's values, in their order.
template <typename Value, std::size_t N>
void Fill(QComboBox* box, const logo::OptionChoice<Value> (&choices)[N]) {
    // The position in the table becomes the index in the box. IndexOf and ValueAt rely on that, so
    // the entries must not be sorted or filtered here.
    for (const auto& choice : choices)
        box->addItem(ShownLabel(choice.label));
}

// A value that is not in the table gives 0, so the result can be used as an index without a check,
// as LabelOf does.
template <typename Value, std::size_t N>
int IndexOf(const logo::OptionChoice<Value> (&choices)[N], Value value) {
    for (std::size_t i = 0; i < N; ++i)
        if (choices[i].value == value) return static_cast<int>(i);
    return 0;
}

template <typename Value, std::size_t N>
Value ValueAt(const logo::OptionChoice<Value> (&choices)[N], int index) {
    // A combo box with nothing selected reports -1; that, like an index past the end, is taken as
    // the first choice.
    return choices[index >= 0 && index < static_cast<int>(N) ? index : 0].value;
}

template <typename Value, std::size_t N>
QString LabelOf(const logo::OptionChoice<Value> (&choices)[N], Value value) {
    return ShownLabel(choices[IndexOf(choices, value)].label);
}

// The label of an option's control.
QString LabelOf(logo::ConvertOption option) {
    return ShownLabel(logo::TextOf(option).label);
}

// The source at the size it is shown, with its alpha. A photo of many
// megapixels is first thinned to four times that size: smoothing all of it
// would keep the dialog from coming up for a noticeable while.
QImage FittedSource(const logo::RgbaPicture& picture) {
    // An empty picture gives a null image, before its pixel pointer and sizes are used.
    if (picture.Empty()) return {};
    // This constructor wraps the pixel buffer without copying it, so the picture has to stay alive
    // and unmoved while wrapped is read. A row is width * 4 bytes, one each for red, green, blue
    // and alpha, with no padding.
    const QImage wrapped(picture.rgba.data(), picture.width, picture.height, picture.width * 4,
                         QImage::Format_RGBA8888);
    // The limit is 1024 by 768. A 4000 by 3000 photo is cut to 1024 by 768 with the fast method
    // and then smoothed to 256 by 192; an 800 by 600 one goes straight to the smooth step. A 64 by
    // 48 icon is enlarged to 256 by 192, since the last step scales up as well as down.
    const QSize thinned = QSize(kSourceBoxWidth, kSourceBoxHeight) * 4;
    const QImage source = picture.width > thinned.width() || picture.height > thinned.height()
                              ? wrapped.scaled(thinned, Qt::KeepAspectRatio, Qt::FastTransformation)
                              : wrapped;
    return source.scaled(kSourceBoxWidth, kSourceBoxHeight, Qt::KeepAspectRatio,
                         Qt::SmoothTransformation);
}

// Shown over the background the conversion puts under transparent pixels.
QImage OverBackground(const QImage& fitted, Background background) {
    // RGB32 has no alpha, so the fill colour has to be there before the picture is drawn over it;
    // pixels that are partly transparent are then blended with that colour.
    QImage shown(fitted.size(), QImage::Format_RGB32);
    shown.fill(background == Background::kBlack ? Qt::black : Qt::white);
    // The painter is a temporary that ends with this statement, so painting is over before the
    // image is returned.
    QPainter(&shown).drawImage(0, 0, fitted);
    return shown;
}

QPixmap Pixmap(const QImage& image) {
    return QPixmap::fromImage(image);
}

// A scroll area that asks for room for the whole of what it holds (Qt's own
// asks for a few dozen lines of text at most), so that the dialog is as
// large as its content wherever the screen allows, and scrolls only where it
// does not.
class WholeScrollArea : public QScrollArea {
  public:
    using QScrollArea::QScrollArea;
    // The dialog's own sizeHint, on which FitToScreen bases its sums, takes this through the
    // layout. Without the override the dialog would ask for less than its content needs and would
    // scroll on large screens too.
    QSize sizeHint() const override {
        if (widget() == nullptr) return QScrollArea::sizeHint();
        // The frame is drawn on both sides and lies outside the held widget, so it is added twice
        // in each direction.
        const int frame = 2 * frameWidth();
        return widget()->sizeHint() + QSize(frame, frame);
    }
};

// What the recommendation is, in two lines, the first saying whether it is
// in force.
QString RecommendationText(const logo::Recommendation& r, bool inForce) {
    QString kind;
    switch (r.kind) {
        case logo::PictureKind::kTwoLevel:
            kind = QTr("明暗分明的图片（标志、线条、文字）");
            break;
        case logo::PictureKind::kManyLevel:
            kind = QTr("层次丰富的图片（照片、插图）");
            break;
    }
    QStringList chosen;
    // Only the part of the label before its opening bracket is kept, to hold the line short: a
    // label of the form A（B） gives A. The bracket is looked up in the current language like the
    // label, so the two must use the same character; where it is not found, section returns the
    // whole label.
    chosen << QTr("缩放：") +
                  LabelOf(logo::kScalingChoices, r.options.scaling).section(QTr("（"), 0, 0);
    // Only a black background is mentioned; a white one adds nothing to the list.
    if (r.options.background == Background::kBlack) chosen << QTr("黑色背景");
    chosen << (r.options.threshold ? QTr("亮度阈值 %1").arg(*r.options.threshold)
                                   : QTr("自动阈值"));
    chosen << (r.options.dither == Dither::kNone ? QTr("不抖动")
                                                 : LabelOf(logo::kDitherChoices, r.options.dither));
    return (inForce ? QTr("推荐设置（已采用）：") : QTr("推荐设置：")) + kind +
           QStringLiteral("\n") + chosen.join(QTr("，"));
}

}  // namespace

// The switch has no default, so that a compiler can warn when a new error lacks a text. No error
// gives an empty string, not null.
const char* PictureErrorText(picture::DecodeError error) {
    switch (error) {
        case picture::DecodeError::kNone:
            return "";
        case picture::DecodeError::kUnreadable:
            return N_("错误: 无法读取图片文件!\n请重新选择图片!");
        case picture::DecodeError::kUnknownFormat:
            return N_("错误: 无法识别的图片格式!\n请重新选择图片!");
        case picture::DecodeError::kCorrupt:
            return N_("错误: 图片文件已损坏或不完整!\n请重新选择图片!");
        case picture::DecodeError::kEmpty:
            return N_("错误: 图片的宽度或高度为零!\n请重新选择图片!");
        case picture::DecodeError::kTooLarge:
            return N_("错误: 图片太大, 无法转换!\n请重新选择图片!");
    }
    // Reached only by a value outside the cases above, which is reported like an unreadable file.
    return N_("错误: 无法读取图片文件!\n请重新选择图片!");
}

// The order of the steps matters. The controls must exist before ShowOptions sets them, and
// TakePicture must have made conversion_ before its picture can be judged. ShowOptions converts
// nothing itself, so the single Convert at the end makes the first result.
ConvertPictureDialog::ConvertPictureDialog(const QString& sourcePath,
                                           picture::DecodedPicture decoded,
                                           const std::optional<ConvertOptions>& saved,
                                           QWidget* parent)
    : QDialog(parent),
      sourcePath_(sourcePath),
      scalable_(decoded.scalable),
      options_(saved.value_or(ConvertOptions{})) {
    setObjectName(QStringLiteral("convertPicture"));
    setWindowTitle(QTr("转换图片"));
    setModal(true);
    BuildControls();
    TakePicture(std::move(decoded.picture));
    // Worked out even when saved options are used, because the line under the result shows the
    // recommendation either way and says whether it is in force.
    recommended_ = logo::RecommendOptions(conversion_->Picture(), options_);
    // Nothing saved yet: the first result is the recommended one. (An SVG was
    // drawn for the default options, whose size the recommended ones keep.)
    if (!saved) options_ = recommended_.options;
    ShowOptions();
    Convert();
}

// The size and the fitted image are taken first, as the last line moves the pixels away. The three
// members belong together and are replaced only here, so the source shown is the one being
// converted.
void ConvertPictureDialog::TakePicture(logo::RgbaPicture picture) {
    sourceSize_ = QSize(picture.width, picture.height);
    sourceFitted_ = FittedSource(picture);
    conversion_ = std::make_unique<logo::LogoConversion>(std::move(picture));
}

ConvertPictureDialog::~ConvertPictureDialog() = default;

void ConvertPictureDialog::BuildControls() {
    // Everything above the buttons, scrolled where the screen is too small.
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("body"));
    auto* sourceBox = new QGroupBox(QTr("原图"), body);
    source_ = new QLabel(sourceBox);
    source_->setObjectName(QStringLiteral("source"));
    source_->setAlignment(Qt::AlignCenter);
    // A fixed box keeps the layout still whatever the shape of the picture.
    source_->setFixedSize(kSourceBoxWidth, kSourceBoxHeight);
    (new QVBoxLayout(sourceBox))->addWidget(source_);

    auto* resultBox = new QGroupBox(QTr("结果（板卡显示 128 × 48）"), body);
    trueSize_ = new QLabel(resultBox);
    trueSize_->setObjectName(QStringLiteral("trueSize"));
    trueSize_->setFixedSize(kLogoWidth, kLogoHeight);
    enlarged_ = new QLabel(resultBox);
    enlarged_->setObjectName(QStringLiteral("enlarged"));
    enlarged_->setFixedSize(kLogoWidth * kEnlarged, kLogoHeight * kEnlarged);
    summary_ = new QLabel(resultBox);
    summary_->setObjectName(QStringLiteral("summary"));
    recommendation_ = new QLabel(resultBox);
    recommendation_->setObjectName(QStringLiteral("recommendation"));
    auto* resultLayout = new QVBoxLayout(resultBox);
    auto* trueSizeRow = new QHBoxLayout;
    trueSizeRow->addWidget(new QLabel(QTr("实际大小："), resultBox));
    trueSizeRow->addWidget(trueSize_);
    trueSizeRow->addStretch();
    resultLayout->addLayout(trueSizeRow);
    resultLayout->addWidget(new QLabel(QTr("放大 4 倍："), resultBox));
    resultLayout->addWidget(enlarged_);
    resultLayout->addWidget(summary_);
    resultLayout->addWidget(recommendation_);

    auto* optionsBox = new QGroupBox(QTr("转换选项"), body);
    auto* grid = new QGridLayout(optionsBox);
    auto label = [&](logo::ConvertOption option, QWidget* buddy, int row, int column) {
        auto* l = new QLabel(LabelOf(option), optionsBox);
        // The buddy gets the keyboard focus when a mnemonic in the label is pressed, which the
        // label could not take itself.
        l->setBuddy(buddy);
        grid->addWidget(l, row, column, Qt::AlignRight);
    };
    auto combo = [&](const char* name) {
        auto* box = new QComboBox(optionsBox);
        box->setObjectName(QString::fromUtf8(name));
        return box;
    };
    auto check = [&](const QString& text, const char* name) {
        auto* box = new QCheckBox(text, optionsBox);
        box->setObjectName(QString::fromUtf8(name));
        return box;
    };

    scaling_ = combo("scaling");
    Fill(scaling_, logo::kScalingChoices);
    background_ = combo("background");
    Fill(background_, logo::kBackgroundChoices);
    dither_ = combo("dither");
    Fill(dither_, logo::kDitherChoices);
    rotation_ = combo("rotation");
    Fill(rotation_, logo::kRotationChoices);
    autoThreshold_ = check(ShownLabel(logo::kAutoThreshold.label), "autoThreshold");
    threshold_ = new QSlider(Qt::Horizontal, optionsBox);
    threshold_->setObjectName(QStringLiteral("threshold"));
    // The slider and the spin box need the same range: each passes its value to the other, and a
    // narrower one would clamp it and send the clamped value back.
    threshold_->setRange(0, 255);
    threshold_->setPageStep(16);
    thresholdValue_ = new QSpinBox(optionsBox);
    thresholdValue_->setObjectName(QStringLiteral("thresholdValue"));
    thresholdValue_->setRange(0, 255);
    invert_ = check(LabelOf(logo::ConvertOption::kInvert), "invert");
    mirrorHorizontal_ = check(LabelOf(logo::ConvertOption::kMirrorHorizontal), "mirrorHorizontal");
    mirrorVertical_ = check(LabelOf(logo::ConvertOption::kMirrorVertical), "mirrorVertical");

    label(logo::ConvertOption::kScaling, scaling_, 0, 0);
    grid->addWidget(scaling_, 0, 1, 1, 3);
    label(logo::ConvertOption::kBackground, background_, 1, 0);
    grid->addWidget(background_, 1, 1, 1, 3);
    label(logo::ConvertOption::kThreshold, threshold_, 2, 0);
    grid->addWidget(threshold_, 2, 1);
    grid->addWidget(thresholdValue_, 2, 2);
    grid->addWidget(autoThreshold_, 2, 3);
    label(logo::ConvertOption::kDither, dither_, 3, 0);
    grid->addWidget(dither_, 3, 1, 1, 3);
    label(logo::ConvertOption::kRotation, rotation_, 4, 0);
    grid->addWidget(rotation_, 4, 1, 1, 3);
    auto* flags = new QHBoxLayout;
    flags->addWidget(invert_);
    flags->addWidget(mirrorHorizontal_);
    flags->addWidget(mirrorVertical_);
    flags->addStretch();
    grid->addLayout(flags, 5, 1, 1, 3);
    grid->setColumnStretch(1, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QTr("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QTr("取消"));
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    // A button with the reset role triggers neither accepted nor rejected, so the dialog stays
    // open and the click is connected separately below.
    QPushButton* recommend = buttons->addButton(QTr("推荐设置(&M)"), QDialogButtonBox::ResetRole);
    recommend->setObjectName(QStringLiteral("recommend"));
    // Push buttons in a dialog are auto-default unless told otherwise. With this off, Enter goes
    // to 确定 even while this button has the focus.
    recommend->setAutoDefault(false);
    connect(buttons, &QDialogButtonBox::accepted, this, &ConvertPictureDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &ConvertPictureDialog::reject);
    connect(recommend, &QPushButton::clicked, this, &ConvertPictureDialog::Recommend);

    auto* left = new QVBoxLayout;
    left->addWidget(sourceBox);
    left->addWidget(optionsBox);
    auto* top = new QHBoxLayout(body);
    top->addLayout(left);
    top->addWidget(resultBox, 0, Qt::AlignTop);
    scroller_ = new WholeScrollArea(this);
    scroller_->setObjectName(QStringLiteral("scroller"));
    scroller_->setFrameShape(QFrame::NoFrame);
    scroller_->setFocusPolicy(Qt::NoFocus);  // the keyboard goes to the controls
    scroller_->setWidgetResizable(true);
    // The scroll area takes ownership of body, which was made without a parent. Qt wants the
    // layout of the widget in place before this call, so body is filled first.
    scroller_->setWidget(body);
    auto* all = new QVBoxLayout(this);
    all->addWidget(scroller_);
    // The buttons are placed beside the scroll area, not in it, so scrolling cannot take them out
    // of view.
    all->addWidget(buttons);

    // The keyboard goes through the options in reading order, then to the buttons.
    const QList<QWidget*> order{scaling_,          background_,    threshold_, thresholdValue_,
                                autoThreshold_,    dither_,        rotation_,  invert_,
                                mirrorHorizontal_, mirrorVertical_};
    // setTabOrder links two widgets at a time, so the chain is made pair by pair, each pair
    // starting where the last one ended.
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
    setTabOrder(order.back(), buttons);

    // Any move of a control converts again.
    const auto changed = [this] { TakeControls(); };
    // Connected only now that the lists are filled. Adding the first entry to an empty combo box
    // selects it and emits currentIndexChanged, and TakeControls would then run before conversion_
    // exists.
    for (QComboBox* box : {scaling_, background_, dither_, rotation_})
        connect(box, &QComboBox::currentIndexChanged, this, changed);
    for (QCheckBox* box : {autoThreshold_, invert_, mirrorHorizontal_, mirrorVertical_})
        connect(box, &QCheckBox::toggled, this, changed);
    // The slider has no conversion of its own. Moved to 90, it sets the spin box, whose signal
    // sets the slider to 90 again; that changes nothing and emits nothing, so the exchange ends
    // there, and the handler below converts once.
    connect(threshold_, &QSlider::valueChanged, thresholdValue_, &QSpinBox::setValue);
    connect(thresholdValue_, &QSpinBox::valueChanged, threshold_, &QSlider::setValue);
    connect(thresholdValue_, &QSpinBox::valueChanged, this, [this] {
        // Moving the threshold means the operator wants that one, not Otsu's.
        if (!showing_ && autoThreshold_->isChecked()) {
            // Silences the toggled signal, so that the unticked box and the new value are taken
            // together by the one call below.
            showing_ = true;
            autoThreshold_->setChecked(false);
            showing_ = false;
        }
        TakeControls();
    });
}

// Sets the controls without taking them back. TakeControls reads all the controls at once, so
// without showing_ the first one set here would make it overwrite options_ with the old positions
// of those still to come.
void ConvertPictureDialog::ShowOptions() {
    showing_ = true;
    scaling_->setCurrentIndex(IndexOf(logo::kScalingChoices, options_.scaling));
    background_->setCurrentIndex(IndexOf(logo::kBackgroundChoices, options_.background));
    autoThreshold_->setChecked(!options_.threshold.has_value());
    thresholdValue_->setValue(options_.threshold.value_or(kAutoThresholdShown));
    dither_->setCurrentIndex(IndexOf(logo::kDitherChoices, options_.dither));
    rotation_->setCurrentIndex(IndexOf(logo::kRotationChoices, options_.rotation));
    invert_->setChecked(options_.invert);
    mirrorHorizontal_->setChecked(options_.mirrorHorizontal);
    mirrorVertical_->setChecked(options_.mirrorVertical);
    showing_ = false;
}

// Reads every control, whichever one moved, and does nothing when the outcome equals the options
// in force. The copy in before serves both that test and the decision whether the picture has to
// be drawn again.
void ConvertPictureDialog::TakeControls() {
    if (showing_) return;
    const ConvertOptions before = options_;
    options_.scaling = ValueAt(logo::kScalingChoices, scaling_->currentIndex());
    options_.background = ValueAt(logo::kBackgroundChoices, background_->currentIndex());
    // No value stands for the automatic threshold; the number in the spin box is then only shown,
    // not used.
    options_.threshold =
        autoThreshold_->isChecked() ? std::nullopt : std::optional<int>(thresholdValue_->value());
    options_.dither = ValueAt(logo::kDitherChoices, dither_->currentIndex());
    options_.rotation = ValueAt(logo::kRotationChoices, rotation_->currentIndex());
    options_.invert = invert_->isChecked();
    options_.mirrorHorizontal = mirrorHorizontal_->isChecked();
    options_.mirrorVertical = mirrorVertical_->isChecked();
    if (options_ == before) return;
    // Must come before Convert, because it may replace conversion_ with one made from a newly
    // drawn picture.
    DrawAgainIfResized(before);
    Convert();
}

// Follows the path of TakeControls, but starts from the recommendation and brings the controls
// into line. As ShowOptions is silent, the drawing and converting are called for here, and they
// run even when the options were already the recommended ones.
void ConvertPictureDialog::Recommend() {
    const ConvertOptions before = options_;
    recommended_ = logo::RecommendOptions(conversion_->Picture(), options_);
    options_ = recommended_.options;
    ShowOptions();
    DrawAgainIfResized(before);
    Convert();
}

void ConvertPictureDialog::DrawAgainIfResized(const ConvertOptions& before) {
    // Only scaling and rotation are compared; a change of threshold, dither, background or
    // mirroring reuses the pixels already held. A picture that is not scalable is never decoded a
    // second time.
    if (!scalable_ || (options_.scaling == before.scaling && options_.rotation == before.rotation))
        return;
    // Drawn again at the size these options take it at; a picture that
    // decoded once decodes again, but should it fail the last one stays.
    picture::DecodedPicture again =
        picture::DecodePicture(QFile::encodeName(sourcePath_).toStdString(), options_);
    // On failure TakePicture is not called, so the size, the shown source and the conversion all
    // stay those of the last good decode.
    if (again.Ok()) TakePicture(std::move(again.picture));
}

// Makes result_ and everything shown from it in one go, so that what the operator sees is what
// WriteResult saves. The callers have brought options_ and the controls into line before this.
void ConvertPictureDialog::Convert() {
    result_ = conversion_->Convert(options_);
    if (!options_.threshold) {
        // The threshold control shows the one chosen, so that turning "自动"
        // off keeps the picture as it is.
        showing_ = true;
        thresholdValue_->setValue(result_.threshold);
        showing_ = false;
    }
    source_->setPixmap(Pixmap(OverBackground(sourceFitted_, options_.background)));
    trueSize_->setPixmap(Pixmap(LogoDisplayImage(result_.frame, 1)));
    enlarged_->setPixmap(Pixmap(LogoDisplayImage(result_.frame, kEnlarged)));
    // Each arg fills the lowest marker left. A 640 by 480 picture with an automatic threshold of
    // 117 reads 原图 640 × 480 像素，亮度阈值 117（自动）; with a fixed threshold the last marker becomes empty
    // text.
    summary_->setText(QTr("原图 %1 × %2 像素，亮度阈值 %3%4")
                          .arg(sourceSize_.width())
                          .arg(sourceSize_.height())
                          .arg(result_.threshold)
                          .arg(options_.threshold ? QString() : QTr("（自动）")));
    // The options are compared as a whole, so the text drops its note of being in force as soon as
    // the operator departs from the recommendation, and regains it when the controls are put back.
    recommendation_->setText(RecommendationText(recommended_, options_ == recommended_.options));
}

void ConvertPictureDialog::FitToScreen(bool keepOnScreen) {
    // The free area and the window manager's decoration are known once the
    // dialog is shown, and either may change with a move to another screen:
    // fitted again only when one of them has changed.
    const QScreen* screen = this->screen();
    if (screen == nullptr) return;
    const QRect available = screen->availableGeometry();
    const QRect outer = frameGeometry();
    const QRect inner = geometry();
    // The widths of the window frame on the left, top, right and bottom. Both rectangles count
    // their right and bottom edges the same way, so plain differences are enough.
    const QMargins decoration(inner.left() - outer.left(), inner.top() - outer.top(),
                              outer.right() - inner.right(), outer.bottom() - inner.bottom());
    if (available == fittedArea_ && decoration == fittedDecoration_) return;
    // Stored before the size is changed: setFixedSize and move below cause resize and move events
    // that call this method again, and the nested call then finds nothing new and returns.
    fittedArea_ = available;
    fittedDecoration_ = decoration;

    // The whole dialog where it fits; else the free area, a scroll bar taking
    // its room from across where the screen has it.
    const QSize whole = sizeHint();
    const QSize room = available.size().shrunkBy(decoration);
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroller_);
    // A vertical bar takes width and a horizontal one height, so each excess adds the bar to the
    // other direction. A dialog of 900 by 1100 in a room of 1280 by 984 with a bar of 16 becomes
    // 916 by 984.
    const bool wide = whole.width() > room.width();
    const bool tall = whole.height() > room.height();
    setFixedSize(std::min(whole.width() + (tall ? bar : 0), room.width()),
                 std::min(whole.height() + (wide ? bar : 0), room.height()));
    if (!keepOnScreen) return;
    // Kept on the free area, its title bar first.
    const QRect frame = frameGeometry();
    // QRect::right is the last column inside, hence the + 1. On an area from 0 to 1279 a frame 500
    // wide at 900 moves to 1280 - 500 = 780. Taking the maximum last lets the left edge win when
    // the frame is wider than the area; the next sum does the same for the top.
    const int x =
        std::max(available.left(), std::min(frame.left(), available.right() + 1 - frame.width()));
    const int y =
        std::max(available.top(), std::min(frame.top(), available.bottom() + 1 - frame.height()));
    if (x != frame.left() || y != frame.top())
        move(pos() + QPoint(x - frame.left(), y - frame.top()));
}

void ConvertPictureDialog::showEvent(QShowEvent* event) {
    // The position is not settled yet, so only the size is fitted here.
    FitToScreen(false);  // before the dialog is placed over its parent
    QDialog::showEvent(event);
}

void ConvertPictureDialog::moveEvent(QMoveEvent* event) {
    QDialog::moveEvent(event);
    // Events that arrive while the dialog is still hidden are left to showEvent.
    if (isVisible()) FitToScreen(true);
}

void ConvertPictureDialog::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    if (isVisible()) FitToScreen(true);
}

// Only the last suffix is dropped: board.v2.png gives board.v2-logo.bmp in the same folder.
QString ConvertPictureDialog::DefaultTarget(const QString& sourcePath) {
    const QFileInfo source(sourcePath);
    return source.dir().filePath(source.completeBaseName() + QStringLiteral("-logo.bmp"));
}

QString ConvertPictureDialog::AskWhereToSave(const QString& suggested) {
    if (chooseSave_) return chooseSave_(suggested);
    QFileDialog dialog(this, QTr("保存位图"), suggested);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters({LogoFileFilters().front()});
    // Added to a name typed without a suffix. In save mode Qt's dialog asks by itself before an
    // existing file is chosen, which is why accept does not call ConfirmReplace for a path that
    // comes from here.
    dialog.setDefaultSuffix(QStringLiteral("bmp"));
    if (dialog.exec() != QDialog::Accepted) return {};
    const QStringList chosen = dialog.selectedFiles();
    return chosen.isEmpty() ? QString() : chosen.front();
}

bool ConvertPictureDialog::ConfirmReplace(const QString& path) {
    QMessageBox box(QMessageBox::Question, QTr("转换图片"),
                    QTr("文件“%1”已存在。\n要替换它吗？").arg(QDir::toNativeSeparators(path)),
                    QMessageBox::Yes | QMessageBox::No, this);
    box.setObjectName(QStringLiteral("confirmReplace"));
    box.button(QMessageBox::Yes)->setText(QTr("替换(&Y)"));
    box.button(QMessageBox::No)->setText(QTr("不替换(&N)"));
    // Enter alone must not replace a file, so the refusal is the default.
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

// Saves the bits of the last conversion, not the enlarged preview. The view only lends the bytes
// to the call, so the vector has to live until ReplaceFile returns.
bool ConvertPictureDialog::WriteResult(const QString& path) {
    const std::vector<std::uint8_t> bytes = logo::LogoBmpBytes(result_.bits);
    const platform::SysError error = platform::ReplaceFile(
        QFile::encodeName(path).toStdString(),
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    return error.ok();
}

// Goes through three stages: find a target, write until it succeeds or the operator gives up, then
// close. The boxes on the way run their own event loops, so the dialog can be closed underneath
// them; visibility is therefore tested after they return. A dialog that is not visible writes
// nothing.
void ConvertPictureDialog::accept() {
    QString target = DefaultTarget(sourcePath_);
    const QFileInfo folder(QFileInfo(target).absolutePath());
    if (!folder.isDir() || !folder.isWritable()) {
        // The file name is kept and only the folder changes, to the home folder, as a start for
        // the operator's choice.
        target = AskWhereToSave(QDir::home().filePath(QFileInfo(target).fileName()));
        if (target.isEmpty()) return;
    } else if (QFileInfo::exists(target) && !ConfirmReplace(target)) {
        return;
    }
    if (!isVisible()) return;  // a close request answered the dialog meanwhile
    // A folder that refuses the file after all (gone, full, read-only
    // medium): the operator names another place.
    while (!WriteResult(target)) {
        QMessageBox::critical(this, QTr("错误"),
                              QTr("错误: 无法保存位图文件“%1”!\n请选择其他位置。")
                                  .arg(QDir::toNativeSeparators(target)));
        if (!isVisible()) return;
        target = AskWhereToSave(QDir::home().filePath(QFileInfo(target).fileName()));
        if (target.isEmpty() || !isVisible()) return;
    }
    // Set before the dialog closes, so that whoever waits for it finds the path once accept has
    // run.
    savedPath_ = target;
    QDialog::accept();
}

}  // namespace velmora
