/*
 * Runs the form from which up to sixteen stations write boards at once, each in its own process.
 * The controls, the saved settings and an optional job are turned into one set of choices by
 * SharedArgs, and Launch adds a tile's port and hands the result to that tile's runner. Runners
 * answer by signals: a change repaints the tile, locks or frees the shared choices and moves the
 * job count on, and a finish may close the window. SetConfigPath and SetJob take effect only if
 * called before OnInitialUpdate, which reads the settings and takes the job. Closing is spread
 * over events: ReadyToClose asks the stations to stop and returns, and the last finish asks the
 * window to close again.
 */
#include "gangview/GangView.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <vector>

#include "controls/FormPalette.h"
#include "controls/NoticeLine.h"
#include "controls/QtText.h"
#include "controls/RefreshedComboBox.h"
#include "controls/WinColour.h"
#include "controls/WindowsFont.h"
#include "form/CTolvaneView.h"
#include "form/LogoFileDialog.h"
#include "form/LogoPreviewImage.h"
#include "form/OpenBoxes.h"
#include "gangview/StationRunner.h"
#include "gangview/StationTile.h"
#include "job/JobQuantity.h"
#include "job/KeptJobCount.h"
#include "job/OperatorLock.h"
#include "platform/ComPorts.h"
#include "platform/ExecutableDir.h"
#include "platform/Files.h"
#include "procedures/ModbusAddress.h"
#include "procedures/RecordSetup.h"
#include "procedures/WriteCommands.h"
#include "records/RecordSupport.h"
#include "records/Sha256.h"
#include "settings/ConfigFile.h"
#include "settings/ConfigKeys.h"
#include "settings/ConfigPath.h"
#include "settings/LeadingInt.h"
#include "text/Language.h"
#include "text/Tr.h"
#include "write/BmpReader.h"
#include "write/LineDefaults.h"
#include "write/LogoBitmap.h"
#include "write/WriteJob.h"

namespace velmora {

namespace {

constexpr unsigned kCaptionPurple = 0x963296;
constexpr unsigned kPreviewBack = 0xC0DCC0;
// The logo preview: twice the board's 128 x 48 dots.
constexpr int kPreviewScale = 2;
// N_ only marks these texts for translation; QTr looks them up where they are shown, so a text
// passed on without QTr would stay in Chinese.
constexpr const char* kClosingNotice = N_("正在完成各工位当前板卡，完成后关闭... ...");
constexpr const char* kSettingsNotSaved = N_("设置无法保存：");

// Paths are kept as std::string in the file-name encoding of QFile, and only the widgets hold
// QString. Paths need this pair of functions, not fromStdString, which takes its bytes as UTF-8.
QString FromLocal(const std::string& text) {
    return QFile::decodeName(QByteArray::fromStdString(text));
}
std::string ToLocal(const QString& text) {
    return QFile::encodeName(text).toStdString();
}

// Tiles count from 0 in the code and from 1 in config.ini: index 0 is saved under the prefix
// followed by 1, index 15 under the prefix followed by 16. Changing the offset would give saved
// ports to the wrong tiles.
std::string PortKey(int index) {
    return kKeyGangPortPrefix + std::to_string(index + 1);
}

// Takes the untranslated text, marked with N_ by the caller, and translates it here.
QLabel* FieldLabel(const char* text, QWidget* parent) {
    auto* label = new QLabel(QTr(text), parent);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

}  // namespace

GangView::GangView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("gang"));
    setFont(DialogFont(QStringLiteral("Microsoft Sans Serif"), 10, 700));
    setPalette(FormPalette());
    setAutoFillBackground(true);
    // The lambda reads pathEdit_ when it is called, not now, so it may be set before
    // CreateControls has made the field. The dialog opens in the folder of the present path; with
    // an empty field or a folder that is gone it gets an empty string.
    chooseFile_ = [this] {
        const QFileInfo current(pathEdit_->text());
        const QString folder = !current.filePath().isEmpty() && current.dir().exists()
                                   ? current.absolutePath()
                                   : QString();
        return ChooseLogoFile(folder);
    };
    CreateControls();
}

GangView::~GangView() = default;

// Builds the widgets and wires the signals but reads no settings; OnInitialUpdate fills in the
// values. Most controls get an object name, by which they can be found from outside.
void GangView::CreateControls() {
    // The shared choices, the main form's lists.
    // The main form's caption: purple, in the heavy caption font. (Its own
    // group box lets the mouse through to the controls beside it; these lie
    // inside.)
    sharedGroup_ = new QGroupBox(QTr("通讯参数"), this);
    QPalette captionPalette = sharedGroup_->palette();
    captionPalette.setColor(QPalette::WindowText, FromWinColour(kCaptionPurple));
    sharedGroup_->setPalette(captionPalette);
    sharedGroup_->setFont(GroupCaptionFont());
    protocolBox_ = new QComboBox(sharedGroup_);
    protocolBox_->setObjectName(QStringLiteral("protocol"));
    // Each entry carries its value as item data. The rest of the form reads currentData and
    // selects with findData, so the order of the entries can change without harm, but an entry
    // without data would be read as 0.
    for (const ProtocolKind protocol : {kProtocolModbus, kProtocolHart})
        protocolBox_->addItem(QString::fromUtf8(ProtocolName(protocol)), protocol);
    baudBox_ = new QComboBox(sharedGroup_);
    baudBox_->setObjectName(QStringLiteral("baud"));
    for (const int baud : kModbusBaudRates)
        baudBox_->addItem(QString::number(baud), baud);
    addressEdit_ = new QLineEdit(sharedGroup_);
    addressEdit_->setObjectName(QStringLiteral("address"));
    addressEdit_->setMaximumWidth(80);
    switchBox_ = new QComboBox(sharedGroup_);
    switchBox_->setObjectName(QStringLiteral("switch"));
    switchBox_->addItem(QTr("关闭(OFF)"), 0);
    switchBox_->addItem(QTr("打开(ON)"), 1);
    switchBox_->setCurrentIndex(1);
    pathEdit_ = new QLineEdit(sharedGroup_);
    pathEdit_->setObjectName(QStringLiteral("path"));
    chooseBitmap_ = new QPushButton(QTr(kChooseBitmapText), sharedGroup_);
    chooseBitmap_->setObjectName(QStringLiteral("chooseBitmap"));
    logoPreview_ = new QLabel(sharedGroup_);
    logoPreview_->setObjectName(QStringLiteral("preview"));
    logoPreview_->setFixedSize(128 * kPreviewScale, 48 * kPreviewScale);
    QPalette previewPalette = logoPreview_->palette();
    previewPalette.setColor(QPalette::Window, FromWinColour(kPreviewBack));
    logoPreview_->setPalette(previewPalette);
    logoPreview_->setAutoFillBackground(true);

    auto* fields = new QGridLayout;
    fields->addWidget(FieldLabel(N_("通讯协议："), sharedGroup_), 0, 0);
    fields->addWidget(protocolBox_, 0, 1);
    fields->addWidget(FieldLabel(N_("波特率："), sharedGroup_), 0, 2);
    fields->addWidget(baudBox_, 0, 3);
    fields->addWidget(FieldLabel(N_("地址："), sharedGroup_), 0, 4);
    fields->addWidget(addressEdit_, 0, 5);
    fields->addWidget(FieldLabel(N_("显示开关："), sharedGroup_), 0, 6);
    fields->addWidget(switchBox_, 0, 7);
    fields->addWidget(FieldLabel(N_("位图文件："), sharedGroup_), 1, 0);
    fields->addWidget(pathEdit_, 1, 1, 1, 6);
    fields->addWidget(chooseBitmap_, 1, 7);
    fields->setColumnStretch(8, 1);
    auto* shared = new QHBoxLayout(sharedGroup_);
    shared->addLayout(fields, 1);
    shared->addWidget(logoPreview_);
    // The controls in the group keep the form's own font and colours.
    QFont fieldFont = font();
    fieldFont.setStretch(QFont::Unstretched);  // not the caption's
    // Children inherit the group's purple caption palette and heavy font, so both are set back on
    // each of them. This must come after the grid is filled, because the field labels are only
    // created there. The preview keeps its own palette, or its background colour would be lost.
    for (QWidget* child : sharedGroup_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        child->setFont(fieldFont);
        if (child != logoPreview_) child->setPalette(FormPalette());
    }

    // Tiles fill the grid row by row: index 5 goes to row 5 / 4 = 1, column 5 % 4 = 1, and shows
    // as station 6.
    auto* grid = new QGridLayout;
    for (int i = 0; i < kStationCount; ++i) {
        tiles_[i] = new StationTile(i + 1, this);
        runners_[i] = new StationRunner(this);
        grid->addWidget(tiles_[i], i / kStationColumns, i % kStationColumns);
        StationTile* tile = tiles_[i];
        StationRunner* runner = runners_[i];
        // The path by which a station's news reaches the form. The shared choices are locked or
        // freed first, then the job count is brought up to date, which may itself stop every
        // station.
        connect(runner, &StationRunner::Changed, this, [this, tile, runner] {
            tile->Show(runner->State());
            LockSharedChoices();
            OnJobProgress();
        });
        connect(runner, &StationRunner::Finished, this, [this] { OnStationFinished(); });
        connect(tile, &StationTile::StartPressed, this, [this, i] { StartStation(i); });
        connect(tile, &StationTile::StopPressed, this, [this, i] { StopStation(i); });
        connect(tile, &StationTile::PortChosen, this, [this, i] { SavePort(i); });
        // The port list is made anew when the box asks for it, so an adapter plugged in after
        // start-up can still be chosen.
        tile->ComBox()->SetRefresh([this, i] { ListPorts(i); });
    }
    for (int column = 0; column < kStationColumns; ++column)
        grid->setColumnStretch(column, 1);

    startAll_ = new QPushButton(QTr(kTextStartAll), this);
    startAll_->setObjectName(QStringLiteral("startAll"));
    stopAll_ = new QPushButton(QTr(kTextStopAll), this);
    stopAll_->setObjectName(QStringLiteral("stopAll"));
    notices_ = new NoticeLine(this);
    notices_->setObjectName(QStringLiteral("notices"));
    jobLine_ = new QLabel(this);
    jobLine_->setObjectName(QStringLiteral("jobCount"));
    jobLine_->hide();
    auto* commands = new QHBoxLayout;
    commands->addWidget(jobLine_);
    commands->addWidget(notices_);
    commands->addStretch(1);
    commands->addWidget(startAll_);
    commands->addWidget(stopAll_);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(sharedGroup_);
    layout->addLayout(grid, 1);
    layout->addLayout(commands);

    // activated is emitted for the operator's choice only, not for setCurrentIndex, so loading the
    // settings or a job does not write the protocol back to config.ini.
    connect(protocolBox_, &QComboBox::activated, this, [this] { OnProtocolChosen(); });
    connect(chooseBitmap_, &QPushButton::clicked, this, [this] { ChooseBitmap(); });
    // While a path is being typed the old picture no longer belongs to it. textEdited ignores
    // setText, so a preview set by code stays; a typed path gets its picture when a start has
    // checked the file.
    connect(pathEdit_, &QLineEdit::textEdited, this, [this] { logoPreview_->clear(); });
    connect(startAll_, &QPushButton::clicked, this, [this] { StartAll(); });
    connect(stopAll_, &QPushButton::clicked, this, [this] { StopAll(); });
}

void GangView::SetStopWaitMs(int ms) {
    for (StationRunner* runner : runners_)
        runner->SetStopWaitMs(ms);
}

// The order matters: the config path comes first because all else is read from it, and the job
// comes last because its values replace the saved protocol and logo in the controls.
void GangView::OnInitialUpdate() {
    if (configPath_.empty()) configPath_ = InitConfigPath().configPath;
    // Boards a station loses in its middle go where its others go.
    std::optional<records::RecorderSettings> record;
    // An empty cause means that records can be kept. Otherwise the recorder is still made, but
    // without record settings.
    if (records::RecordsMissingCause().empty())
        record = RecorderSettingsFor(configPath_, std::nullopt, "velmora");
    lostBoards_ = std::make_unique<gang::LostBoardRecorder>(std::move(record));
    for (StationRunner* runner : runners_)
        runner->SetLostBoardRecorder(lostBoards_.get());
    const std::string protocol = ReadConfigValue(kSectionComm, kKeyProtocol, configPath_);
    // The gang writes by MODBUS or HART; any other saved protocol starts at MODBUS.
    const bool hart = !protocol.empty() && LeadingInt(protocol) == kProtocolHart;
    protocolBox_->setCurrentIndex(protocolBox_->findData(hart ? kProtocolHart : kProtocolModbus));
    // The baud rate and address are not read from the settings; they start at the protocol's
    // defaults each time.
    ShowProtocolDefaults();
    const QString path = FromLocal(ReadConfigValue(kSectionBitmap, kKeyBitmapPath, configPath_));
    pathEdit_->setText(path);
    ShowPreviewOf(path);
    for (int i = 0; i < kStationCount; ++i) {
        // A missing, zero or negative number counts as no port, which the tile is given as 0.
        const int saved = LeadingInt(ReadConfigValue(kSectionGang, PortKey(i), configPath_));
        tiles_[i]->ListPorts(platform::ListComPorts(), saved > 0 ? saved : 0);
    }
    // A job given through SetJob goes first; the job named in config.ini is used only where none
    // was given and the bench is locked to one. TakeJob then checks either against the lock.
    if (jobPath_.empty() && !job::LockedJob(configPath_).empty())
        jobPath_ = ReadConfigValue(kSectionJob, kKeyJobPath, configPath_);
    if (!jobPath_.empty()) TakeJob();
}

// GangFrame reads the caption once, in its constructor, so a job shows in the title only if
// OnInitialUpdate has run before the frame is made.
QString GangView::Caption() const {
    QString caption = QTr(kGangCaption);
    if (job_)
        caption += QTr(" - 作业: ") + QString::fromStdString(job_->job.name) +
                   QStringLiteral(" (") + QString::fromStdString(records::ShortCode(job_->sha256)) +
                   QStringLiteral(")");
    return caption;
}

// Adds the runners' own counts to the boards found when the job was taken: 40 before, with 3 and 2
// from two stations, gives 45. The sum relies on a runner's count not going back when its station
// is started again.
long long GangView::JobWritten() const {
    long long written = jobBefore_;
    for (const StationRunner* runner : runners_)
        written += runner->State().Written();
    return written;
}

// Reads, checks and counts before any control is touched, so a refusal leaves the form as it was.
// job_ is set only near the end, and it is what the other methods test to see whether there is a
// job.
void GangView::TakeJob() {
    job::JobRead read = job::ReadJobFile(jobPath_);
    if (read.error != job::JobError::kNone) {
        Refuse(QString::fromStdString(
            text::TrArgs("无法打开作业 %1：\n%2", {jobPath_, job::JobErrorText(read)})));
        return;
    }
    // The lock is asked about the hash of the content just read, not the path, so a different file
    // put in the same place does not pass as the same job.
    if (!job::LockAllows(job::LockedJob(configPath_), read.sha256)) {
        Refuse(QTr("已锁定为操作员模式：本工位台只写入锁定的作业。"));
        return;
    }
    // Its boards so far: the record's (every station's, every run's), or
    // where no record is kept, the count kept beside the settings.
    if (records::RecordsMissingCause().empty()) {
        const std::string recordPath =
            RecorderSettingsFor(configPath_, std::nullopt, "velmora").localPath;
        if (const records::RecordError failed =
                job::CountJobBoards(recordPath, read.sha256, jobBefore_)) {
            Refuse(QString::fromStdString(text::TrArgs("作业的板卡无法计数：%1", {failed.text})));
            return;
        }
    } else {
        jobBefore_ = job::KeptJobCount(ConfigDirOf(configPath_), read.sha256);
    }
    const job::Job& j = read.job;
    const bool hart = j.protocol == kProtocolHart;
    protocolBox_->setCurrentIndex(protocolBox_->findData(hart ? kProtocolHart : kProtocolModbus));
    // Must come before the job's baud rate and address are set, since it writes the protocol's
    // defaults into both fields.
    ShowProtocolDefaults();
    baudBox_->setCurrentIndex(baudBox_->findData(j.baud));
    addressEdit_->setText(QString::number(j.address));
    switchBox_->setCurrentIndex(switchBox_->findData(j.displaySwitch));
    pathEdit_->setText(FromLocal(platform::AbsolutePath(jobPath_)));
    const LogoFile logo = CheckLogo(ReadBmp(j.logoBmp));
    ShowPreview(logo.error == LogoError::kNone ? &logo.picture : nullptr);
    // The controls are disabled one by one, not through the group. LockSharedChoices enables the
    // group again when no station runs, and Qt then leaves children disabled that were disabled on
    // their own.
    for (QWidget* control : std::initializer_list<QWidget*>{protocolBox_, baudBox_, addressEdit_,
                                                            switchBox_, pathEdit_, chooseBitmap_})
        control->setEnabled(false);
    // j refers into read, so it must not be used after this move. OnJobProgress returns at once
    // without job_, so it has to follow.
    job_ = std::move(read);
    jobLine_->show();
    OnJobProgress();
}

// Tests the quantity before the code, so that nobody is asked to type a code for a job already
// made. A quantity of 0 means no limit. With 95 boards before and 5 written here, a quantity of
// 100 is reached and the start is refused.
bool GangView::JobAllowsStart() {
    if (!job_) return true;
    const int quantity = job_->job.quantity;
    if (quantity > 0 && JobWritten() >= quantity) {
        Refuse(QTr("本作业已完成：已写入 %1 / %2，不再写入。").arg(JobWritten()).arg(quantity));
        return false;
    }
    // The code is asked for once per window: a matching one is kept in jobCode_ and passed to the
    // stations from then on. After a wrong one jobCode_ stays empty, and the next start asks
    // again.
    if (job_->job.confirm && jobCode_.empty()) {
        QInputDialog ask(this);
        ask.setWindowTitle(QTr("确认码"));
        ask.setLabelText(QTr("作业 %1 要求确认：请输入工单上的确认码（如 3FA2-91C0）：")
                             .arg(QString::fromStdString(job_->job.name)));
        ask.setOkButtonText(QTr("确定"));
        ask.setCancelButtonText(QTr("取消"));
        // The dialog runs its own event loop, so a close request can arrive while it is open.
        // closing_ is therefore tested again here, or stations could start in a window that is
        // closing.
        if (ask.exec() != QDialog::Accepted || closing_) return false;
        const std::string code = ask.textValue().toStdString();
        if (!job::CodeMatches(code, job_->sha256)) {
            Refuse(QTr("确认码不对：未写入任何板卡。"));
            return false;
        }
        jobCode_ = code;
    }
    return true;
}

// Runs after every change of a station, not only after a board, so it must be cheap and harmless
// when the count has not moved.
void GangView::OnJobProgress() {
    if (!job_) return;
    const long long written = JobWritten();
    const int quantity = job_->job.quantity;
    QString text = QTr("本作业已写入 %1").arg(written);
    if (quantity > 0) text += QStringLiteral(" / %1").arg(quantity);
    if (quantity > 0 && written >= quantity) text += QTr("（已完成）");
    jobLine_->setText(text);
    // Writes only when the count has changed. The first call, from TakeJob, finds jobKept_ at -1
    // and just notes the starting value: 40 is noted, and 41 is the first count written.
    if (!records::RecordsMissingCause().empty() && written != jobKept_ && jobKept_ >= 0)
        job::KeepJobCount(ConfigDirOf(configPath_), job_->sha256, written);
    jobKept_ = written;
    // The quantity is made: every station finishes the board in hand and stops.
    if (quantity > 0 && written >= quantity && AnyActive() && !jobStopping_) {
        // Set before StopAll, so that a change reported while the stations are stopping does not
        // stop them all again. Boards in hand are still finished, so the total can pass the
        // quantity: at 100 of 100 with three other stations in the middle of a board, it may end
        // at 103.
        jobStopping_ = true;
        StopAll();
    }
    // Cleared once every station has ended, ready for a later run.
    if (!AnyActive()) jobStopping_ = false;
}

// Overwrites whatever the baud and address fields hold. Under HART both are disabled, and
// SharedArgs passes neither on.
void GangView::ShowProtocolDefaults() {
    const bool hart = protocolBox_->currentData().toInt() == kProtocolHart;
    // As on the main form.
    const LineDefaults defaults = DefaultsOf(hart ? kProtocolHart : kProtocolModbus);
    baudBox_->setCurrentIndex(baudBox_->findData(defaults.baud));
    addressEdit_->setText(QString::number(defaults.address));
    baudBox_->setEnabled(!hart);
    addressEdit_->setEnabled(!hart);
}

void GangView::OnProtocolChosen() {
    ShowProtocolDefaults();
    SaveChoice(kSectionComm, kKeyProtocol, std::to_string(protocolBox_->currentData().toInt()));
}

// A save that works hands the notice line an empty text under the same topic, replacing the
// message of an earlier failure. A failed save does not undo the choice in the form.
void GangView::SaveChoice(const char* section, const std::string& key, const std::string& value) {
    const bool saved = WriteConfigValue(section, key, configPath_, value);
    notices_->Set(NoticeLine::Topic::Settings,
                  saved ? QString() : QTr(kSettingsNotSaved) + FromLocal(configPath_));
}

void GangView::ShowPreviewOf(const QString& path) {
    const std::optional<BmpPicture> picture = ReadLogoPicture(ToLocal(path));
    ShowPreview(picture ? &*picture : nullptr);
}

// Scales to the label's fixed 256 x 96, so a 128 x 48 picture shows each dot as a sharp 2 x 2
// block; smooth scaling would blur the dots. Without an image the label gets an empty pixmap.
void GangView::ShowPreview(const BmpPicture* picture) {
    const QImage image = LogoPreviewImage(picture);
    logoPreview_->setPixmap(
        image.isNull() ? QPixmap()
                       : QPixmap::fromImage(image.scaled(
                             logoPreview_->size(), Qt::IgnoreAspectRatio, Qt::FastTransformation)));
}

// Once closing_ is set the group stays disabled, even after the last station ends. The logo hash
// is forgotten as soon as nothing runs, which is what lets the next run take a changed file.
void GangView::LockSharedChoices() {
    const bool running = AnyActive();
    sharedGroup_->setEnabled(!closing_ && !running);
    if (!running) runLogoSha256_.clear();
}

// The path is shown even when the file is refused, but saved only once it has been read without
// error, so config.ini keeps the last good choice.
void GangView::ChooseBitmap() {
    const QString path = chooseFile_ ? chooseFile_() : QString();
    if (path.isEmpty()) return;
    pathEdit_->setText(path);
    const LogoFile file = ReadLogoFile(ToLocal(path));
    if (file.error != LogoError::kNone) {
        logoPreview_->clear();
        Refuse(QString::fromUtf8(LogoErrorText(file.error)));
        return;
    }
    ShowPreview(&file.picture);
    SaveChoice(kSectionBitmap, kKeyBitmapPath, ToLocal(path));
}

void GangView::ListPorts(int index) {
    // The box lists the free ports; the tile's own, which its station may
    // hold open, without a probe.
    const int own = tiles_[index]->ComNumber();
    tiles_[index]->ListPorts(platform::ListComPorts(own), own);
}

void GangView::SavePort(int index) {
    const int port = tiles_[index]->ComNumber();
    // With no port chosen an empty value is saved, which replaces the tile's earlier port.
    SaveChoice(kSectionGang, PortKey(index), port > 0 ? std::to_string(port) : std::string());
}

// Blocks its caller until answered, but events go on: stations still report, and a close request
// may arrive and answer the box through ReadyToClose. Callers return straight after it.
void GangView::Refuse(const QString& text) {
    QMessageBox box(QMessageBox::Critical, QTr("错误"), text, QMessageBox::Ok, this);
    box.exec();
}

// Builds the same choices twice over, as command-line options for the station's process and as a
// setup for its runner. The two must be kept in step: a choice added to one belongs in the other
// as well.
std::optional<GangView::SharedChoices> GangView::SharedArgs() {
    const bool hart = protocolBox_->currentData().toInt() == kProtocolHart;
    const bool picture = switchBox_->currentData().toInt() == 1;
    gang::StationSetup setup;
    setup.protocol = hart ? kProtocolHart : kProtocolModbus;
    setup.displaySwitch = picture ? kDisplaySwitchOn : kDisplaySwitchOff;
    // The stations' banners and messages in the window's language.
    QStringList args = {
        QStringLiteral("--auto"), QStringLiteral("--keep-going"), QStringLiteral("--events"),
        QStringLiteral("--lang"),
        QString::fromUtf8(text::LanguageChoiceWord(
            text::CurrentLanguage() == text::Language::kEnglish ? text::LanguageChoice::kEnglish
                                                                : text::LanguageChoice::kChinese))};
    // With a job the controls are not read at all: the values come from job_, and the station is
    // given the file itself. This branch returns early so that no option of the form is mixed in.
    if (job_) {
        // The job's own settings and logo, taken by each station from the file.
        const job::Job& j = job_->job;
        setup.protocol = j.protocol;
        setup.displaySwitch = j.displaySwitch;
        setup.baud = j.baud;
        setup.address = j.address;
        setup.logoPath = platform::AbsolutePath(jobPath_);
        setup.logoSha256 = records::Sha256Hex(j.logoFrame);
        setup.jobName = j.name;
        setup.jobSha256 = job_->sha256;
        args << QStringLiteral("--job") << FromLocal(jobPath_);
        if (!jobCode_.empty()) args << QStringLiteral("--code") << QString::fromStdString(jobCode_);
        return SharedChoices{args, setup};
    }
    args << QStringLiteral("--protocol")
         << (hart ? QStringLiteral("hart") : QStringLiteral("modbus"));
    if (picture) {
        const QString path = pathEdit_->text();
        if (path.isEmpty()) {
            Refuse(QTr(kTextChooseBitmap));
            return std::nullopt;
        }
        // Checked as a write takes it; the preview then shows what is sent,
        // from the very bytes checked.
        const LogoFile file = ReadLogoFile(ToLocal(path));
        if (file.error != LogoError::kNone) {
            logoPreview_->clear();
            Refuse(QString::fromUtf8(LogoErrorText(file.error)));
            return std::nullopt;
        }
        // Every station of a run writes one logo: a file changed on disk
        // since the first of them started is refused, and each station is
        // told the logo it must write, so that it refuses a file changed even
        // after this check.
        const std::string sha256 = records::Sha256Hex(LogoFrameOf(file));
        if (AnyActive() && sha256 != runLogoSha256_) {
            Refuse(QTr(kTextLogoChangedWhileRunning));
            return std::nullopt;
        }
        ShowPreview(&file.picture);
        // Remembered for stations started later in the same run. If A runs with one logo and the
        // file is then replaced, starting B compares the new hash with A's and is refused.
        runLogoSha256_ = sha256;
        setup.logoPath = platform::AbsolutePath(ToLocal(path));
        setup.logoSha256 = sha256;
        args << QStringLiteral("--switch") << QStringLiteral("on") << QStringLiteral("--logo")
             << path << QStringLiteral("--logo-sha256") << QString::fromStdString(sha256);
    } else {
        args << QStringLiteral("--switch") << QStringLiteral("off");
    }
    if (!hart) {
        const std::optional<std::uint8_t> address =
            ParseModbusAddress(addressEdit_->text().toStdString());
        if (!address) {
            Refuse(QTr(kTextBadAddress));
            return std::nullopt;
        }
        // The address is sent as the parsed number, not as typed, so the station gets plain
        // decimal digits.
        args << QStringLiteral("--baud") << baudBox_->currentText() << QStringLiteral("--address")
             << QString::number(*address);
        setup.baud = baudBox_->currentData().toInt();
        setup.address = *address;
    }
    return SharedChoices{args, setup};
}

// Compares the tile's port with every other tile's, but only tiles that run or are in starting
// count; an idle tile may hold the same port. If tiles 1 and 3 both have COM5 and start together,
// the check for tile 1 is refused, naming COM5 and station 3. Callers make sure that the port is
// above 0, or two tiles without a port would match.
bool GangView::PortAvailable(int index, const std::array<bool, kStationCount>& starting) {
    const int port = tiles_[index]->ComNumber();
    for (int other = 0; other < kStationCount; ++other) {
        if (other == index || tiles_[other]->ComNumber() != port) continue;
        if (!runners_[other]->Active() && !starting[other]) continue;
        Refuse(QTr(kTextPortTwice).arg(port).arg(other + 1));
        return false;
    }
    return true;
}

// Checks nothing itself; StartStation and StartAll do that first. The shared choices are copied,
// so one station's port does not end up in the next one's options. The program name is joined on
// without a separator, so ExecutableDir must end with one.
void GangView::Launch(int index, const SharedChoices& shared) {
    const QString program =
        !program_.isEmpty() ? program_
                            : FromLocal(platform::ExecutableDir()) + QStringLiteral("velmora-cli");
    QStringList args = shared.args;
    gang::StationSetup setup = shared.setup;
    setup.comNumber = tiles_[index]->ComNumber();
    args << QStringLiteral("--port") << QStringLiteral("COM%1").arg(setup.comNumber);
    runners_[index]->Start(program, args, setup);
}

// The checks that need no answer come before the job's, so the operator is not asked for a code
// when the port is missing or taken. A press on a running station does nothing.
void GangView::StartStation(int index) {
    if (closing_ || runners_[index]->Active()) return;
    if (tiles_[index]->ComNumber() <= 0) {
        Refuse(QTr(kTextChoosePort));
        return;
    }
    std::array<bool, kStationCount> starting{};
    starting[index] = true;
    if (!PortAvailable(index, starting)) return;
    if (!JobAllowsStart()) return;
    const std::optional<SharedChoices> shared = SharedArgs();
    if (!shared) return;
    Launch(index, *shared);
}

void GangView::StartAll() {
    if (closing_) return;
    std::array<bool, kStationCount> starting{};
    bool any = false;
    for (int i = 0; i < kStationCount; ++i) {
        starting[i] = !runners_[i]->Active() && tiles_[i]->ComNumber() > 0;
        any = any || starting[i];
    }
    // Nothing to start is worth a message only when nothing runs; with stations already at work
    // the press is simply ignored.
    if (!any) {
        if (!AnyActive()) Refuse(QTr(kTextChoosePort));
        return;
    }
    // Every refusal before anything starts: all of them or none.
    for (int i = 0; i < kStationCount; ++i)
        if (starting[i] && !PortAvailable(i, starting)) return;
    if (!JobAllowsStart()) return;
    // Built once for all the stations, so they share one check of the logo file and one hash.
    const std::optional<SharedChoices> shared = SharedArgs();
    if (!shared) return;
    for (int i = 0; i < kStationCount; ++i)
        if (starting[i]) Launch(i, *shared);
}

void GangView::StopStation(int index) {
    runners_[index]->Stop();
}

// Also calls Stop on runners that are idle, so Stop has to accept that. It does not wait for the
// stations to end.
void GangView::StopAll() {
    for (StationRunner* runner : runners_)
        runner->Stop();
}

bool GangView::AnyActive() const {
    for (const StationRunner* runner : runners_)
        if (runner->Active()) return true;
    return false;
}

// The frame asks this on each close event. Open boxes are answered first, since each holds up the
// code that opened it.
bool GangView::ReadyToClose() {
    // Nobody need be there to answer a box: the request answers it.
    AcknowledgeOpenBoxes();
    if (!AnyActive()) return true;
    if (closing_) return false;
    // Set before anything is stopped, because OnStationFinished closes the window only when it
    // finds this flag. LockSharedChoices below needs it too, to disable the group.
    closing_ = true;
    for (StationTile* tile : tiles_)
        tile->SetInputEnabled(false);
    LockSharedChoices();
    startAll_->setEnabled(false);
    stopAll_->setEnabled(false);
    notices_->Set(NoticeLine::Topic::Closing, QTr(kClosingNotice));
    // Each station finishes the board in hand; the last one to end closes
    // the window (OnStationFinished). No wait runs here, so a close request
    // never nests inside another one.
    StopAll();
    return false;
}

// close() sends the frame a new close event, which asks ReadyToClose again and now gets true. This
// needs a runner to be inactive by the time it emits Finished; if the last one still counted as
// active, the window would stay open.
void GangView::OnStationFinished() {
    if (closing_ && !AnyActive()) window()->close();
}

}  // namespace velmora
