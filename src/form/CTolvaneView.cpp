#include "form/CTolvaneView.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <optional>

#include "controls/CColorGroupBox.h"
#include "controls/CColorStaticST.h"
#include "controls/FormPalette.h"
#include "controls/NoticeLine.h"
#include "controls/QtText.h"
#include "controls/RefreshedComboBox.h"
#include "controls/WinColour.h"
#include "controls/WindowsFont.h"
#include "form/ConvertOptionsSetting.h"
#include "form/ConvertPictureDialog.h"
#include "form/JobControl.h"
#include "form/LogoFileDialog.h"
#include "form/LogoPreviewImage.h"
#include "form/OpenBoxes.h"
#include "platform/Files.h"
#include "procedures/CommParams.h"
#include "procedures/SaveSetting.h"
#include "procedures/WriteCommands.h"
#include "settings/ConfigFile.h"
#include "settings/ConfigKeys.h"
#include "settings/ConfigPath.h"
#include "write/LoadLogo.h"
#include "write/LogoBitmap.h"
#include "write/StatusPanel.h"
#include "write/WriteControl.h"

namespace velmora {

namespace {

enum class Kind {
    Picture,
    Label,
    Button,
    GroupBox,
    Edit,
    Combo,
    Progress,
    Lamp,
    Legend,
    Counter,
    Banner
};

struct LayoutItem {
    int id;  // -1: a static without an id of its own
    Kind kind;
    const char* text;
    int x, y, width, height;  // dialog units
};

// Dialog 101 in template order, which is also the stacking order.
constexpr LayoutItem kLayout[] = {
    {kBackgroundPicture, Kind::Picture, "", 73, 76, 64, 32},
    {kLogoPreview, Kind::Picture, "", 77, 81, 73, 26},
    {-1, Kind::Label, N_("已写入："), 342, 23, 33, 11},
    {kAutoWriteButton, Kind::Button, N_("自动写入"), 259, 193, 71, 23},
    {kSingleWriteButton, Kind::Button, N_("单次写入"), 177, 193, 71, 23},
    {kStopButton, Kind::Button, N_("停止"), 340, 193, 71, 23},
    {kWriteGroup, Kind::GroupBox, N_("写入控制"), 7, 176, 412, 69},
    {kPathEdit, Kind::Edit, "", 54, 226, 357, 13},
    {kChooseBitmapButton, Kind::Button, kChooseBitmapText, 110, 195, 38, 14},
    {kProgressBar, Kind::Progress, "", 7, 261, 412, 12},
    {kDisplaySwitchBox, Kind::Combo, "", 54, 196, 51, 30},
    {-1, Kind::Label, N_("显示开关："), 14, 197, 40, 10},
    {-1, Kind::Label, N_("位图文件："), 14, 227, 40, 10},
    {kCounter, Kind::Counter, "", 376, 17, 39, 22},
    {-1, Kind::Label, N_("地址："), 180, 22, 27, 11},
    {kAddressEdit, Kind::Edit, "", 207, 22, 43, 12},
    {-1, Kind::Label, N_("COM："), 255, 22, 25, 11},
    {kBaudBox, Kind::Combo, "", 134, 22, 43, 71},
    {-1, Kind::Label, N_("波特率："), 99, 22, 35, 11},
    {kCommGroup, Kind::GroupBox, N_("通讯参数"), 7, 3, 327, 46},
    {kComBox, Kind::Combo, "", 280, 22, 43, 85},
    {-1, Kind::Label, N_("通讯协议："), 14, 22, 40, 11},
    {kProtocolBox, Kind::Combo, "", 54, 22, 43, 68},
    {-1, Kind::GroupBox, "", 339, 3, 80, 46},
    {kLampWriting, Kind::Lamp, "", 213, 147, 10, 10},
    {kLampNoInstrument, Kind::Lamp, "", 267, 147, 10, 10},
    {kLabelWriting, Kind::Legend, N_("正在写入"), 227, 147, 31, 10},
    {kLabelNoInstrument, Kind::Legend, N_("未连仪表"), 281, 147, 31, 10},
    {kLampWritten, Kind::Lamp, "", 321, 147, 10, 10},
    {kLabelWritten, Kind::Legend, N_("写入成功"), 335, 147, 31, 10},
    {kLampFailed, Kind::Lamp, "", 371, 147, 10, 10},
    {kLabelFailed, Kind::Legend, N_("写入失败"), 385, 147, 31, 10},
    {kStatusBanner, Kind::Banner, kTextMakerBanner, 211, 65, 208, 96},
};

// The keyboard's way through the form: the parameters as the operator sets
// them, then the logo, then the commands.
constexpr ControlId kTabOrder[] = {
    kProtocolBox,
    kComBox,
    kBaudBox,
    kAddressEdit,
    kDisplaySwitchBox,
    kPathEdit,
    kChooseBitmapButton,
    kSingleWriteButton,
    kAutoWriteButton,
    kStopButton,
};

constexpr unsigned kPurple = 0x963296;
constexpr unsigned kLightGrey = 0xC8C8C8;
constexpr unsigned kPreviewBack = 0xC0DCC0;
constexpr int kPictureWidth = 384;  // the band of the background and the preview
constexpr int kBackgroundHeight = 192;
constexpr int kPreviewHeight = 144;  // three times 48 dots
// The background picture's purple frame: two columns of border on each side,
// the right one ending a column short of the band. The preview lies inside
// it, as wide as the frame leaves room for (nearly three times 128 dots).
constexpr int kFrameInsideLeft = 2;
constexpr int kFrameInsideRight = 380;
constexpr int kPreviewWidth = kFrameInsideRight - kFrameInsideLeft + 1;
constexpr int kCloseWatchMs = 50;  // how often a closing form looks at its workers
// The notice line, in the gap between "写入控制" and the progress bar.
constexpr int kNoticeX = 7, kNoticeY = 247, kNoticeWidth = 412, kNoticeHeight = 12;

constexpr const char* kClosingNotice = N_("正在完成当前板卡，完成后关闭... ...");
constexpr const char* kSettingsNotSaved = N_("设置无法保存：");  // then the path of config.ini
constexpr const char* kRecordsNotStored = N_("板卡记录暂时无法存入数据库，已保留，将自动重试");

void SetBackground(QWidget* widget, unsigned colour) {
    QPalette p = widget->palette();
    p.setColor(QPalette::Window, FromWinColour(colour));
    widget->setPalette(p);
    widget->setAutoFillBackground(true);
}

// A BMP file at its own size, whatever its extension says; null when the
// file holds no BMP data.
QImage LoadBmp(const QString& path) {
    if (!QFile::exists(path)) return QImage();
    QImageReader reader(path, "bmp");
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

QString FromLocal(const std::string& text) {
    return QFile::decodeName(QByteArray::fromStdString(text));
}
std::string ToLocal(const QString& text) {
    return QFile::encodeName(text).toStdString();
}

}  // namespace

CTolvaneView::CTolvaneView(modbus::CAsyncSerialPort& modbusPort, hart::tagHartComm& hartPort,
                           QWidget* parent)
    : QWidget(parent),
      seam_(*this),
      form_(seam_, modbusPort, hartPort),
      units_(DialogFont(QStringLiteral("Microsoft Sans Serif"), 10, 700)) {
    setFont(DialogFont(QStringLiteral("Microsoft Sans Serif"), 10, 700));
    setObjectName(QStringLiteral("101"));
    setFixedSize(units_.X(kFormWidthUnits), units_.Y(kFormHeightUnits));
    // The form keeps its light look in a dark desktop theme.
    setPalette(FormPalette());
    setAutoFillBackground(true);
    chooseFile_ = [this] { return ChooseFileInLogoFolder(); };
    form_.observers.Add(&seam_);
    CreateControls();
    jobs_ = std::make_unique<JobControl>(*this);
    ConnectHandlers();
}

CTolvaneView::~CTolvaneView() {
    OnDestroy();
}

void CTolvaneView::CreateControls() {
    for (const LayoutItem& item : kLayout) {
        QWidget* widget = nullptr;
        switch (item.kind) {
            case Kind::Picture: {
                auto* picture = new QLabel(this);
                picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
                widget = picture;
                break;
            }
            case Kind::Label: {
                auto* label = new QLabel(this);
                label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
                widget = label;
                break;
            }
            case Kind::Button: {
                auto* button = new QPushButton(this);
                button->setFocusPolicy(Qt::StrongFocus);
                // Enter presses the focused button, as on a dialog-based form.
                button->setAutoDefault(true);
                widget = button;
                break;
            }
            case Kind::GroupBox:
                widget = new CColorGroupBox(QString(), this);
                break;
            case Kind::Edit:
                widget = new QLineEdit(this);
                break;
            case Kind::Combo: {
                // The COM list is brought up to date whenever it opens.
                auto* combo =
                    item.id == kComBox ? new RefreshedComboBox(this) : new QComboBox(this);
                combo->setFocusPolicy(Qt::StrongFocus);
                widget = combo;
                break;
            }
            case Kind::Progress: {
                auto* bar = new QProgressBar(this);
                bar->setTextVisible(false);
                bar->setRange(0, 100);
                bar->setValue(0);
                widget = bar;
                break;
            }
            case Kind::Lamp:
            case Kind::Legend:
            case Kind::Counter:
            case Kind::Banner: {
                auto* colour = new CColorStaticST(this);
                colour->setAlignment(item.kind == Kind::Banner ? Qt::AlignCenter
                                                               : Qt::AlignLeft | Qt::AlignVCenter);
                colour->setWordWrap(item.kind == Kind::Banner);
                if (item.kind == Kind::Counter)
                    colour->setFrameStyle(QFrame::Panel | QFrame::Sunken);
                widget = colour;
                break;
            }
        }
        if (item.id > 0) widget->setObjectName(QString::number(item.id));
        // The banner's text is the form's own (Retranslate).
        if (item.kind == Kind::Banner)
            static_cast<QLabel*>(widget)->setText(QTr(item.text));
        else if (item.text[0] != '\0')
            SetKeyedText(widget, item.text);
        QRect rect = units_.Rect(item.x, item.y, item.width, item.height);
        // A drop-down list's template height includes its list; the closed box
        // is as tall as its font needs.
        if (item.kind == Kind::Combo) rect.setHeight(widget->sizeHint().height());
        widget->setGeometry(rect);
    }
    // The first control of the template lies on top, as in a Windows dialog:
    // the legend lies over the lower part of the banner.
    const QObjectList children = this->children();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        if (auto* widget = qobject_cast<QWidget*>(*it)) widget->raise();
    }
    logoPreview_ = findChild<QLabel*>(QString::number(kLogoPreview));
    backgroundPicture_ = findChild<QLabel*>(QString::number(kBackgroundPicture));
    banner_ = findChild<CColorStaticST*>(QString::number(kStatusBanner));
    counter_ = findChild<CColorStaticST*>(QString::number(kCounter));
    commGroup_ = findChild<CColorGroupBox*>(QString::number(kCommGroup));
    writeGroup_ = findChild<CColorGroupBox*>(QString::number(kWriteGroup));
    // The logo preview lies in the band of the background picture and is
    // seen over it.
    logoPreview_->raise();
    notices_ = new NoticeLine(this);
    notices_->setObjectName(QStringLiteral("notices"));
    notices_->setGeometry(units_.Rect(kNoticeX, kNoticeY, kNoticeWidth, kNoticeHeight));
    for (std::size_t i = 1; i < std::size(kTabOrder); ++i)
        setTabOrder(Control(kTabOrder[i - 1]), Control(kTabOrder[i]));
}

QWidget* CTolvaneView::Control(int id) const {
    return findChild<QWidget*>(QString::number(id), Qt::FindDirectChildrenOnly);
}

void CTolvaneView::ConnectHandlers() {
    auto combo = [this](int id) { return static_cast<QComboBox*>(Control(id)); };
    auto button = [this](int id) { return static_cast<QPushButton*>(Control(id)); };

    // "activated" is the operator's choice only, as a selection-change
    // notification is; selections made by the program do not call handlers.
    connect(combo(kComBox), &QComboBox::activated, this, [this] { OnCbnSelchangeComPort(form_); });
    connect(combo(kBaudBox), &QComboBox::activated, this,
            [this] { OnCbnSelchangeBaudRate(form_); });
    connect(combo(kProtocolBox), &QComboBox::activated, this,
            [this] { OnCbnSelchangeProtocol(form_); });
    connect(combo(kDisplaySwitchBox), &QComboBox::activated, this,
            [this] { OnCbnSelchangeDisplaySwitch(form_); });
    connect(button(kChooseBitmapButton), &QPushButton::clicked, this, [this] { ChooseBitmap(); });
    // A write of a job starts once the job allows it (its code, its quantity).
    connect(button(kAutoWriteButton), &QPushButton::clicked, this, [this] {
        if (jobs_->AllowsWrite()) AutoWriteCommand(form_);
    });
    connect(button(kStopButton), &QPushButton::clicked, this, [this] { StopCommand(form_); });
    connect(button(kSingleWriteButton), &QPushButton::clicked, this, [this] {
        if (jobs_->AllowsWrite()) SingleWriteCommand(form_);
    });
    Control(kAddressEdit)->installEventFilter(this);
    connect(static_cast<QLineEdit*>(Control(kPathEdit)), &QLineEdit::textChanged, this,
            [this] { OnPathEdited(); });

    // The COM box names the device of the selected port.
    auto* com = static_cast<RefreshedComboBox*>(combo(kComBox));
    // Ports plugged in later appear; the start-up worker lists them first.
    com->SetRefresh([this] {
        if (startupWorker_.Finished()) RefreshComPorts(form_);
    });
    connect(com, &QComboBox::currentIndexChanged, this,
            [com] { com->setToolTip(com->currentData(Qt::ToolTipRole).toString()); });
}

bool CTolvaneView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Control(kAddressEdit) && event->type() == QEvent::FocusOut &&
        static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason && !destroyed_) {
        OnEnKillfocusAddress(form_);
    }
    return QWidget::eventFilter(watched, event);
}

void CTolvaneView::OnInitialUpdate() {
    // A location given before start-up is kept: the tests and the screenshot
    // tool keep their settings away from those beside the executable.
    if (form_.configPath.empty()) {
        const ConfigLocation location = InitConfigPath();
        form_.moduleDir = location.moduleDir;
        form_.configPath = location.configPath;
    }

    FillProtocolList(form_);
    FillBaudList(form_);
    FillDisplaySwitchList(form_);
    ApplySavedProtocol(form_);
    ShowDefaultAddress(form_);
    SelectDisplaySwitchOn(form_);
    SelectDefaultBaud(form_);

    auto* pathEdit = static_cast<QLineEdit*>(Control(kPathEdit));
    pathEdit->setText(FromLocal(ReadConfigValue(kSectionBitmap, kKeyBitmapPath, form_.configPath)));

    startupWorker_.Start([this] { PortStartupWorker(form_); });

    Control(kStopButton)->setEnabled(false);

    // The preview's background, and the legend labels drawn on grey whatever
    // their own colours.
    SetBackground(logoPreview_, kPreviewBack);
    for (const int id : {kLabelWriting, kLabelNoInstrument, kLabelWritten, kLabelFailed})
        static_cast<CColorStaticST*>(Control(id))->SetParentBackColour(kLightGrey);
    logoPreview_->hide();

    commGroup_->SetTextColour(kPurple);
    writeGroup_->SetTextColour(kPurple);

    banner_->SetBackColour(kLightGrey);
    banner_->SetTextColour(kPurple);

    static_cast<CColorStaticST*>(Control(kLampWriting))->SetBackColour(0x80FFFF);
    static_cast<CColorStaticST*>(Control(kLampNoInstrument))->SetBackColour(0x969696);
    static_cast<CColorStaticST*>(Control(kLampWritten))->SetBackColour(0x5AB400);
    static_cast<CColorStaticST*>(Control(kLampFailed))->SetBackColour(0x0000FF);

    banner_->CreateTextFont(36);
    counter_->CreateTextFont(50);
    ShowCount(form_);
    const QFont groupFont = GroupCaptionFont();
    commGroup_->setFont(groupFont);
    writeGroup_->setFont(groupFont);

    ShowBackgroundPicture();
    LoadLogo(seam_, form_.job);
    // The keyboard starts at the first parameter, never on a write command
    // that Enter would start.
    Control(kTabOrder[0])->setFocus();
}

QRect CTolvaneView::BandRect(int height) const {
    // Left-aligned under "通讯参数", centred in the gap above "写入控制"; the
    // half is taken as an integer division truncating toward zero.
    const QRect upper = commGroup_->geometry();
    const QRect lower = writeGroup_->geometry();
    const int bottom = upper.y() + upper.height();
    const int top = bottom + (lower.y() - bottom - height) / 2;
    return QRect(upper.x(), top, kPictureWidth, height);
}

void CTolvaneView::ShowBackgroundPicture() {
    backgroundPicture_->setGeometry(BandRect(kBackgroundHeight));
    const QImage image = LoadBmp(FromLocal(FindDataFile(form_.moduleDir, "backgrnd.jpg")));
    backgroundPicture_->setPixmap(
        image.isNull()
            ? QPixmap()
            : QPixmap::fromImage(image.scaled(kPictureWidth, kBackgroundHeight,
                                              Qt::IgnoreAspectRatio, Qt::FastTransformation)));
}

void CTolvaneView::ShowLogoPreview(const QString& path) {
    const std::optional<BmpPicture> picture = ReadLogoPicture(ToLocal(path));
    ShowLogoPicture(picture ? &*picture : nullptr);
}

void CTolvaneView::ShowLogoPicture(const BmpPicture* picture) {
    if (picture == nullptr) {
        logoPreview_->setPixmap(QPixmap());
        logoPreview_->hide();
        return;
    }
    const QRect band = BandRect(kPreviewHeight);
    logoPreview_->setGeometry(band.x() + kFrameInsideLeft, band.y(), kPreviewWidth, band.height());
    // Drawn from what our own reader took, so that the preview is the very
    // picture a write sends, in the colours of its colour table.
    const QImage image = LogoPreviewImage(picture);
    logoPreview_->setPixmap(QPixmap::fromImage(image.scaled(
        kPreviewWidth, kPreviewHeight, Qt::IgnoreAspectRatio, Qt::FastTransformation)));
    logoPreview_->show();
}

void CTolvaneView::OnPathEdited() {
    // The preview belongs to the file last taken as the logo; while the path
    // edit names another one, nothing is shown. A write takes the named file
    // (or refuses it) first.
    const bool named =
        platform::AbsolutePath(ToLocal(static_cast<QLineEdit*>(Control(kPathEdit))->text())) ==
        form_.job.logoPath;
    if (!named) {
        logoPreview_->hide();
    } else if (!logoPreview_->pixmap().isNull()) {
        logoPreview_->show();
    }
}

QString CTolvaneView::ChooseFileInLogoFolder() {
    // The dialog opens in the folder of the current logo when there is one.
    const QFileInfo current(static_cast<QLineEdit*>(Control(kPathEdit))->text());
    const QString folder = !current.filePath().isEmpty() && current.dir().exists()
                               ? current.absolutePath()
                               : QString();
    return ChooseLogoFile(folder);
}

void CTolvaneView::ChooseBitmap() {
    const QString path = chooseFile_ ? chooseFile_() : QString();
    if (path.isEmpty()) return;
    // A logo bitmap is taken as it is; one of the wrong size or depth is
    // refused as ever, and then offered for conversion, as any other picture.
    const LogoError check = ReadLogoFile(ToLocal(path)).error;
    const bool bitmap =
        check != LogoError::kCannotLoad ||
        QFileInfo(path).suffix().compare(QStringLiteral("bmp"), Qt::CaseInsensitive) == 0;
    if (bitmap) {
        TakeLogoFile(path);
        if (check != LogoError::kWrongSize && check != LogoError::kNotMonochrome) return;
        if (seam_.Closing()) return;
    }
    ConvertAndTake(path);
}

void CTolvaneView::TakeLogoFile(const QString& path) {
    auto* pathEdit = static_cast<QLineEdit*>(Control(kPathEdit));
    pathEdit->setText(path);
    pathEdit->setCursorPosition(static_cast<int>(path.size()));
    LoadLogo(seam_, form_.job);
    SaveSetting(form_, kSectionBitmap, kKeyBitmapPath, ToLocal(path));
}

void CTolvaneView::ConvertAndTake(const QString& path) {
    const std::optional<logo::ConvertOptions> saved = ReadConvertOptions(form_.configPath);
    picture::DecodedPicture decoded;
    // A photo of many megapixels takes a moment to decode.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    decoded = picture::DecodePicture(ToLocal(path), saved.value_or(logo::ConvertOptions{}));
    QGuiApplication::restoreOverrideCursor();
    if (!decoded.Ok()) {
        seam_.MessageBox(BoxKind::Form, PictureErrorText(decoded.error));
        return;
    }
    ConvertPictureDialog dialog(path, std::move(decoded), saved, this);
    if (chooseSave_) dialog.SetSaveChooser(chooseSave_);
    if (dialog.exec() != QDialog::Accepted || seam_.Closing()) return;
    SaveConvertOptions(form_, dialog.Options());
    TakeLogoFile(dialog.SavedPath());
}

void CTolvaneView::ShowSettingsSaved(bool saved, const std::string& configPath) {
    const QString said = notices_->Text(NoticeLine::Topic::Settings);
    const std::string text = saved ? std::string() : text::Tr(kSettingsNotSaved) + configPath;
    if (said == QString::fromStdString(text)) return;
    if (!saved) seam_.Notice(text);
    notices_->Set(NoticeLine::Topic::Settings, QString::fromStdString(text));
}

void CTolvaneView::ShowRecordsTrouble(bool troubled) {
    notices_->Set(NoticeLine::Topic::Records, troubled ? QTr(kRecordsNotStored) : QString());
}

void CTolvaneView::ShowPortTrouble(const QString& text) {
    notices_->Set(NoticeLine::Topic::Port, text);
}

void CTolvaneView::Retranslate() {
    RetranslateKeyed(this);
    // The banner's text as the form keeps it, in the system's words; before
    // the first write, the maker's.
    const std::string& shown =
        form_.bannerText.empty() ? std::string(kTextMakerBanner) : form_.bannerText;
    banner_->setText(QString::fromStdString(BannerLayoutText(text::ShownText(shown))));
    auto* displaySwitch = static_cast<QComboBox*>(Control(kDisplaySwitchBox));
    for (int i = 0; i < displaySwitch->count(); ++i)
        displaySwitch->setItemText(i, QTr(DisplaySwitchText(displaySwitch->itemData(i).toInt())));
    jobs_->Retranslate();
}

QMenu* CTolvaneView::ContextMenu() {
    if (contextMenu_ == nullptr) {
        contextMenu_ = new QMenu(this);
        SetKeyedText(contextMenu_, N_("编辑"));
        // The form handles none of the three commands, so they show disabled.
        for (const char* text :
             {N_("剪切(&T)\tCtrl+X"), N_("复制(&C)\tCtrl+C"), N_("粘贴(&P)\tCtrl+V")}) {
            QAction* action = contextMenu_->addAction(QString());
            SetKeyedText(action, text);
            action->setEnabled(false);
        }
    }
    return contextMenu_;
}

void CTolvaneView::contextMenuEvent(QContextMenuEvent* event) {
    event->accept();
    if (seam_.Closing()) return;  // no input while the window closes
    ContextMenu()->exec(event->globalPos());
}

bool CTolvaneView::WorkersDone() const {
    return !AnyWriterRunning() && startupWorker_.Finished();
}

bool CTolvaneView::ReadyToClose() {
    // Nobody need be there to answer a box: the request answers it.
    AcknowledgeOpenBoxes();
    if (WorkersDone()) return true;
    BeginClosing();
    return false;
}

void CTolvaneView::BeginClosing() {
    if (seam_.Closing()) return;
    // The banner of the board in hand stays; the controls go off for good.
    EnableControls(form_, false);
    Control(kStopButton)->setEnabled(false);
    seam_.SetClosing();
    // The banner keeps the board's state; the line says why nothing answers.
    notices_->Set(NoticeLine::Topic::Closing, QTr(kClosingNotice));
    RunFlag.store(0);
    // The workers end by themselves; the window then closes as asked. No wait
    // runs here, so a close request never nests inside another one.
    closeWatch_ = new QTimer(this);
    closeWatch_->setInterval(kCloseWatchMs);
    connect(closeWatch_, &QTimer::timeout, this, [this] {
        if (!WorkersDone()) return;
        closeWatch_->stop();
        window()->close();
    });
    closeWatch_->start();
}

void CTolvaneView::OnDestroy() {
    if (destroyed_) return;
    destroyed_ = true;
    if (closeWatch_ != nullptr) closeWatch_->stop();
    seam_.SetClosing();
    StopWritersForDestroy(form_);
    // The port start-up worker also acts on the form.
    while (!startupWorker_.Finished())
        seam_.PumpUntil(startupWorker_.FinishedEvent());
    startupWorker_.Join();
    backgroundPicture_->setPixmap(QPixmap());
    logoPreview_->setPixmap(QPixmap());
}

}  // namespace velmora
