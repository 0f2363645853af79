/*
 * Runs the job menu of the form: opening, closing and creating job files, locking the bench to one
 * job, and deciding whether a write may start. Open reads and checks a job, then hands its
 * settings and logo to the form and registers a JobQuantity that counts the boards; Forget undoes
 * the shared part of this for both Open and Close. Two states are kept apart: open_ is the job in
 * use, while lockedSha256_ is the lock, which can be in force with no job open. OpenAtStart reads
 * the lock before anything is opened, and AllowsWrite is the gate that brings these states
 * together.
 */
#include "form/JobControl.h"

#include <QAction>
#include <QFileInfo>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <algorithm>

#include "controls/QtText.h"
#include "form/CTolvaneView.h"
#include "form/JobFileDialog.h"
#include "form/NewJobDialog.h"
#include "form/OpenBoxes.h"
#include "job/KeptJobCount.h"
#include "job/NewJob.h"
#include "job/OperatorLock.h"
#include "modbus/CAsyncSerialPort.h"
#include "platform/Files.h"
#include "procedures/CommParams.h"
#include "procedures/ModbusLineSettings.h"
#include "procedures/RecordSetup.h"
#include "procedures/SaveSetting.h"
#include "procedures/WriteCommands.h"
#include "records/RecordSupport.h"
#include "records/Sha256.h"
#include "settings/ConfigFile.h"
#include "settings/ConfigKeys.h"
#include "settings/ConfigPath.h"
#include "text/Tr.h"
#include "write/BmpReader.h"
#include "write/LoadLogo.h"
#include "write/LogoBitmap.h"
#include "write/WriteControl.h"

namespace velmora {

namespace {

// These texts are also the keys by which Action finds the menu entries, so each must stay
// distinct.
constexpr const char* kNewJob = N_("新建作业…");
constexpr const char* kOpenJob = N_("打开作业…");
constexpr const char* kCloseJob = N_("关闭作业");
constexpr const char* kLockJob = N_("锁定为操作员模式");
constexpr const char* kUnlockJob = N_("解除锁定…");

constexpr const char* kTextLocked =
    N_("已锁定为操作员模式：请工程师先解除锁定（作业 → 解除锁定…）。");
constexpr const char* kTextBusy = N_("正在写入：请先停止，再换作业。");
constexpr const char* kTextOpening = N_("正在打开作业，请稍候。");
constexpr const char* kTextWrongCode = N_("确认码不对：未写入任何板卡。");
constexpr const char* kTextLockWithoutJob = N_("请先打开作业，再锁定为操作员模式。");
constexpr const char* kTextPasswordsDiffer = N_("两次输入的密码不一致：未锁定。");
constexpr const char* kTextWrongPassword = N_("密码不对：未解除锁定。");
// Given to the view's Units for conversion, so these are not pixels.
constexpr int kCountLineX = 7, kCountLineY = 163, kCountLineWidth = 200, kCountLineHeight = 11;
constexpr int kRefreshMs = 250;  // how often the count line looks at the count
constexpr int kStartWaitMs = 20;

QString Utf8(const std::string& text) {
    return QString::fromStdString(text);
}
// File names go through Qt's file name encoding in both directions, so that a path shown in the
// form still names the same file when it is used again. Utf8 is for text that is not a path.
std::string ToLocal(const QString& text) {
    return QFile::encodeName(text).toStdString();
}
QString FromLocal(const std::string& text) {
    return QFile::decodeName(QByteArray::fromStdString(text));
}

// Overwrites a password's bytes before they are let go.
void Wipe(std::string& secret) {
    std::fill(secret.begin(), secret.end(), '\0');
    secret.clear();
}

// Turns a result into the text for the operator; no error gives an empty string. configDir is
// needed only to name the password file when that is absent.
std::string PasswordErrorText(const job::PasswordResult& result, const std::string& configDir) {
    switch (result.error) {
        case job::PasswordError::kNone:
            return {};
        case job::PasswordError::kUnavailable:
            return text::TrArgs("本版本无法使用操作员模式：%1", {result.detail});
        case job::PasswordError::kTooShort:
            return text::TrArgs(
                "密码需要 %1 到 %2 个字符。",
                {std::to_string(job::kMinPasswordLength), std::to_string(job::kMaxPasswordLength)});
        case job::PasswordError::kNotSet:
            return text::TrArgs(
                "工程师密码文件 %1 不存在：无法解除锁定。请恢复该文件，或在 config.ini 中删除 "
                "[JOB] OPERATOR_LOCK。",
                {job::PasswordPath(configDir)});
        case job::PasswordError::kWrong:
            return kTextWrongPassword;
        case job::PasswordError::kFile:
            return text::TrArgs("工程师密码文件无法读写：%1", {result.detail});
    }
    return {};
}

}  // namespace

// The menu and the count line are children of the view and the timers children of this object, so
// Qt deletes them with their parents. The two choosers are held as functions; the first starts in
// the folder of the open job, or with no folder when none is open.
JobControl::JobControl(CTolvaneView& view)
    : view_(view),
      menu_(new QMenu(&view)),
      countLine_(new QLabel(&view)),
      refresh_(new QTimer(this)),
      startWait_(new QTimer(this)),
      chooseJob_([this] {
          return ChooseJobFileToOpen(openPath_.empty() ? QString()
                                                       : QFileInfo(FromLocal(openPath_)).path());
      }),
      chooseSave_([](const QString& suggested) { return ChooseJobFileToSave(suggested); }) {
    menu_->setObjectName(QStringLiteral("jobMenu"));
    SetKeyedText(menu_, kJobMenuTitle);
    const auto entry = [this](const char* text) {
        // The action is made empty and given a keyed text, which Action later compares; the
        // visible text may change with the language while the key does not.
        QAction* action = menu_->addAction(QString());
        SetKeyedText(action, text);
        return action;
    };
    connect(entry(kNewJob), &QAction::triggered, this, [this] { New(); });
    connect(entry(kOpenJob), &QAction::triggered, this, [this] {
        // Refused before a file is even chosen. Open checks the lock again by itself, because
        // OpenAtStart and New reach it without passing here.
        if (Locked()) return Refuse(kTextLocked);
        const QString path = chooseJob_ ? chooseJob_() : QString();
        if (!path.isEmpty()) Open(ToLocal(path));
    });
    connect(entry(kCloseJob), &QAction::triggered, this, [this] { Close(); });
    menu_->addSeparator();
    connect(entry(kLockJob), &QAction::triggered, this, [this] { Lock(); });
    connect(entry(kUnlockJob), &QAction::triggered, this, [this] { Unlock(); });

    countLine_->setObjectName(QStringLiteral("jobCount"));
    countLine_->setGeometry(
        view_.Units().Rect(kCountLineX, kCountLineY, kCountLineWidth, kCountLineHeight));
    countLine_->hide();
    refresh_->setInterval(kRefreshMs);
    connect(refresh_, &QTimer::timeout, this, [this] { ShowCount(); });
    startWait_->setInterval(kStartWaitMs);
    ShowState();
}

JobControl::~JobControl() {
    // The form outlives this; no writer runs any more.
    if (quantity_) view_.Form().observers.Remove(quantity_.get());
}

// Gives null for a text that is not in the menu. ShowState uses the answer unchecked, so it may
// ask only for entries the constructor added.
QAction* JobControl::Action(const char* text) const {
    for (QAction* action : menu_->actions())
        if (KeyedText(action) == QString::fromUtf8(text)) return action;
    return nullptr;
}

bool JobControl::Locked() const {
    // The hash is the whole state of the lock: empty means unlocked, otherwise it names the one
    // job the bench is held to.
    return !lockedSha256_.empty();
}

long long JobControl::Written() const {
    return quantity_ ? quantity_->Written() : 0;
}

QString JobControl::Caption() const {
    QString caption = QString::fromUtf8(kMainCaption);
    if (open_)
        caption += QTr(" - 作业: ") + Utf8(open_->job.name) + QStringLiteral(" (") +
                   Utf8(records::ShortCode(open_->sha256)) + QStringLiteral(")");
    return caption;
}

void JobControl::Refuse(const std::string& text) {
    view_.Seam().MessageBox(BoxKind::Form, text);
}

// No value means that the operator cancelled or that the form began to close while the dialog was
// up; callers then stop without a message. An empty answer is a value and is passed on.
std::optional<QString> JobControl::AskText(const QString& title, const QString& label,
                                           bool secret) {
    QInputDialog dialog(&view_);
    dialog.setWindowTitle(title);
    dialog.setLabelText(label);
    dialog.setTextEchoMode(secret ? QLineEdit::Password : QLineEdit::Normal);
    dialog.setOkButtonText(QTr("确定"));
    dialog.setCancelButtonText(QTr("取消"));
    if (dialog.exec() != QDialog::Accepted || view_.Seam().Closing()) return std::nullopt;
    QString text = dialog.textValue();
    // Takes the typed text out of the input field as soon as it has been copied, since it may be a
    // password.
    dialog.setTextValue(QString());
    return text;
}

void JobControl::Retranslate() {
    // The menu's texts go with the form's (CTolvaneView::Retranslate).
    countLine_->clear();
    ShowState();
}

// Brings the menu, the window title and the count line into line with open_ and the lock. It has
// to run after every change of either, as Open, Close, Lock and Unlock do.
void JobControl::ShowState() {
    const bool locked = Locked();
    Action(kCloseJob)->setEnabled(open_.has_value());
    Action(kLockJob)->setEnabled(open_.has_value() && !locked);
    Action(kUnlockJob)->setEnabled(locked);
    if (view_.window() != nullptr) view_.window()->setWindowTitle(Caption());
    // The form menu's line settings (how a MODBUS reply ends) are the job's too.
    for (QAction* action : view_.ContextMenu()->actions())
        if (action->isCheckable()) action->setEnabled(!open_);
    if (!open_) {
        // Without a job the line is visible only under a lock, to explain why writing is refused;
        // the timer has nothing to follow then and is stopped.
        countLine_->setVisible(locked);
        countLine_->setText(QTr("已锁定为操作员模式，没有打开的作业"));
        refresh_->stop();
        return;
    }
    ShowCount();
    if (!records::RecordsMissingCause().empty())
        countLine_->setToolTip(QTr("本版本不保留板卡记录：计数保存在 ") +
                               FromLocal(job::JobCountPath(ConfigDirOf(view_.Form().configPath))));
    countLine_->show();
    // Starting a running timer would begin its interval anew, so it is started only when idle.
    if (!refresh_->isActive()) refresh_->start();
}

void JobControl::ShowCount() {
    if (!quantity_) return;
    QString text = QTr("本作业已写入 ") + Utf8(quantity_->CountText());
    if (quantity_->Reached()) text += QTr("（已完成）");
    if (Locked()) text += QTr("  [操作员模式]");
    // Called four times a second while a job is open; the label is touched only when its text has
    // changed.
    if (text != countLine_->text()) countLine_->setText(text);
}

// Sets each control and then calls its change handler, so that the form takes the value as it
// would from the operator. The protocol goes first. Protocol and baud rate are skipped when they
// already match, so their handlers do not run without need. For HART the baud rate and address are
// left alone.
void JobControl::ApplySettings(const job::Job& job) {
    FormState& form = view_.Form();
    if (form.ui.ComboSelectedData(kProtocolBox) != job.protocol) {
        form.ui.ComboSelectByData(kProtocolBox, job.protocol);
        OnCbnSelchangeProtocol(form);
    }
    if (job.protocol != kProtocolHart) {
        if (form.ui.ComboSelectedData(kBaudBox) != job.baud) {
            form.ui.ComboSelectByData(kBaudBox, job.baud);
            OnCbnSelchangeBaudRate(form);
        }
        form.ui.SetText(kAddressEdit, std::to_string(job.address));
        OnEnKillfocusAddress(form);
    }
    form.ui.ComboSelectByData(kDisplaySwitchBox, job.displaySwitch);
    OnCbnSelchangeDisplaySwitch(form);
    form.modbusPort.replyEnd = job.replyEnd;
}

// Every check that can refuse comes before Forget, so a refused file leaves the open job, its
// count and the form as they were. From Forget on nothing returns early, and the new job replaces
// the old one completely.
bool JobControl::Open(const std::string& path) {
    FormState& form = view_.Form();
    if (AnyWriterRunning()) {
        Refuse(kTextBusy);
        return false;
    }
    // Read once; the job, its hash and its logo below all come from this one reading, even if the
    // file changes on disk meanwhile.
    const job::JobRead read = job::ReadJobFile(path);
    if (read.error != job::JobError::kNone) {
        Refuse(text::TrArgs("无法打开作业 %1：\n%2", {path, job::JobErrorText(read)}));
        return false;
    }
    if (!job::LockAllows(lockedSha256_, read.sha256)) {
        Refuse(kTextLocked);
        return false;
    }
    // The job's boards so far: those the record holds, every station's and
    // every earlier run's; without records, those kept beside the settings.
    const std::string configDir = ConfigDirOf(form.configPath);
    const bool recording = records::RecordsMissingCause().empty();
    long long count = 0;
    if (recording) {
        const std::string recordPath =
            RecorderSettingsFor(form.configPath, std::nullopt, "velmora").localPath;
        // The count comes back through the last argument and the return value converts to true on
        // failure. An unknown count refuses the job: going on from 0 would let a finished job be
        // written past its quantity.
        if (const records::RecordError failed =
                job::CountJobBoards(recordPath, read.sha256, count)) {
            Refuse(text::TrArgs("作业的板卡无法计数：%1", {failed.text}));
            return false;
        }
    } else {
        count = job::KeptJobCount(configDir, read.sha256);
    }
    Forget();
    open_ = read;
    // Made absolute because the path is saved and used again at the next start, when the working
    // directory may differ.
    openPath_ = platform::AbsolutePath(path);
    // The confirmation holds for one opening only, so opening the same job again asks for its code
    // again.
    confirmed_ = false;
    quantity_ = std::make_unique<job::JobQuantity>(read.job.quantity, count);
    // Only the count that has no board record behind it is kept in a file of its own.
    if (!recording) quantity_->KeepIn(configDir, read.sha256);
    form.observers.Add(quantity_.get());

    ApplySettings(read.job);
    // The path edit names the job file; the preview and every write take the
    // job's own logo.
    form.jobLogoBmp = read.job.logoBmp;
    form.job.jobName = read.job.name;
    form.job.jobSha256 = read.sha256;
    form.job.logoPath = openPath_;
    form.ui.SetText(kPathEdit, openPath_);
    // The job carries its logo as bitmap bytes, checked like a bitmap file. One that fails the
    // check leaves the preview empty but does not stop the job from opening.
    const LogoFile logo = CheckLogo(ReadBmp(read.job.logoBmp));
    view_.ShowLogoPicture(logo.error == LogoError::kNone ? &logo.picture : nullptr);
    // Set only after ApplySettings; Forget had cleared it, so the job's values are applied while
    // the settings are still unlocked.
    form.settingsLocked = true;
    EnableControls(form, true);
    SaveSetting(form, kSectionJob, kKeyJobPath, openPath_);
    ShowState();
    return true;
}

// Clears what Open set up and Close must also drop. The observer is removed before reset destroys
// it. The lock, the logo path and the port's reply end are not touched: Open overwrites the last
// two, and Close restores them.
void JobControl::Forget() {
    FormState& form = view_.Form();
    if (quantity_) form.observers.Remove(quantity_.get());
    quantity_.reset();
    open_.reset();
    openPath_.clear();
    form.jobLogoBmp.clear();
    form.job.jobName.clear();
    form.job.jobSha256.clear();
    form.settingsLocked = false;
}

bool JobControl::Close() {
    FormState& form = view_.Form();
    if (Locked()) {
        Refuse(kTextLocked);
        return false;
    }
    if (AnyWriterRunning()) {
        Refuse(kTextBusy);
        return false;
    }
    if (!open_) return false;
    Forget();
    // The port still holds the job's reply end, so the operator's own is read back from the config
    // file.
    form.modbusPort.replyEnd = ReadModbusLineModes(form.configPath).replyEnd;
    EnableControls(form, true);
    // The form goes back to the operator's own logo.
    view_.ShowLogoPicture(nullptr);
    // The job file's path is dropped and the edit filled with the saved bitmap path before
    // LoadLogo, which is given just the controls and the job data to work from.
    form.job.logoPath.clear();
    form.ui.SetText(kPathEdit, ReadConfigValue(kSectionBitmap, kKeyBitmapPath, form.configPath));
    LoadLogo(form.ui, form.job);
    // An empty path makes OpenAtStart open nothing at the next start.
    SaveSetting(form, kSectionJob, kKeyJobPath, "");
    ShowState();
    return true;
}

// Starts the dialog from the form's present settings, writes the file and opens it. The last step
// has refusals of its own, so false can also mean that the file was written but not opened.
bool JobControl::New() {
    if (Locked()) {
        Refuse(kTextLocked);
        return false;
    }
    FormState& form = view_.Form();
    job::Job settings;
    settings.protocol = form.job.protocol;
    // Stands in when the box has no baud rate selected.
    settings.baud = form.ui.ComboSelectedData(kBaudBox).value_or(9600);
    settings.address = form.job.address;
    settings.displaySwitch = form.job.displaySwitch;
    settings.replyEnd = form.modbusPort.replyEnd.load();
    // The bitmap path is offered only when no job is open; with one open the dialog starts without
    // a logo.
    const QString logo =
        open_ ? QString()
              : FromLocal(ReadConfigValue(kSectionBitmap, kKeyBitmapPath, form.configPath));
    NewJobDialog dialog(settings, logo, &view_);
    if (dialog.exec() != QDialog::Accepted || view_.Seam().Closing()) return false;
    const job::Job draft = dialog.Draft();
    const QFileInfo logoFile(dialog.LogoPath());
    // The name offered is the job's name with the job suffix, in the folder of the logo. A job
    // named A1 with its logo in /logos gives /logos/A1 plus that suffix.
    const QString suggested = logoFile.absoluteDir().filePath(
        Utf8(draft.name) + QStringLiteral(".") + QString::fromUtf8(kJobFileSuffix));
    const QString out = chooseSave_ ? chooseSave_(suggested) : QString();
    if (out.isEmpty() || view_.Seam().Closing()) return false;
    // The save dialog has asked before replacing a file.
    const job::NewJobResult made =
        job::WriteNewJob(draft, ToLocal(dialog.LogoPath()), ToLocal(out), true);
    switch (made.error) {
        case job::NewJobError::kNone:
            break;
        case job::NewJobError::kExists:
        case job::NewJobError::kNotWritten:
            Refuse(text::TrArgs("作业文件无法保存：%1：%2", {ToLocal(out), made.detail}));
            return false;
        case job::NewJobError::kNoLogo:
            Refuse(text::TrArgs("位图文件不存在：%1", {made.detail}));
            return false;
        case job::NewJobError::kBadLogo:
            Refuse(LogoErrorText(made.logoError));
            return false;
        case job::NewJobError::kBadSetting:
            Refuse(text::TrArgs("作业的设置不能用于写入：%1", {made.detail}));
            return false;
    }
    return Open(ToLocal(out));
}

// The password must exist before the lock is saved, since Unlock cannot succeed without one. Once
// it is set, later locks do not ask for it. Locking a locked bench succeeds and changes nothing.
bool JobControl::Lock() {
    if (!open_) {
        Refuse(kTextLockWithoutJob);
        return false;
    }
    if (Locked()) return true;
    FormState& form = view_.Form();
    const std::string configDir = ConfigDirOf(form.configPath);
    // The first lock sets the engineer's password.
    if (!job::PasswordIsSet(configDir)) {
        // Asked first, so that the operator does not type a password twice only to learn that it
        // cannot be stored.
        if (const std::string missing = job::PasswordSupportMissing(); !missing.empty()) {
            Refuse(PasswordErrorText({job::PasswordError::kUnavailable, missing}, configDir));
            return false;
        }
        const std::optional<QString> first =
            AskText(QTr("设置工程师密码"),
                    QString::fromStdString(text::TrArgs(
                        "第一次锁定：请设置工程师密码（至少 %1 个字符），解除锁定时需要它：",
                        {std::to_string(job::kMinPasswordLength)})),
                    true);
        if (!first) return false;
        const std::optional<QString> again =
            AskText(QTr("设置工程师密码"), QTr("请再次输入工程师密码："), true);
        if (!again) return false;
        if (*first != *again) {
            Refuse(kTextPasswordsDiffer);
            return false;
        }
        std::string secret = first->toStdString();
        const job::PasswordResult set = job::SetEngineerPassword(configDir, secret);
        Wipe(secret);
        if (set.error != job::PasswordError::kNone) {
            Refuse(PasswordErrorText(set, configDir));
            return false;
        }
    }
    // The config file is written before the member is set. If that fails the bench stays unlocked
    // in both places, and a restart does not find a lock that the window denied.
    if (!job::SetLockedJob(form.configPath, open_->sha256)) {
        Refuse(text::TrArgs("设置无法保存：%1", {form.configPath}));
        return false;
    }
    lockedSha256_ = open_->sha256;
    ShowState();
    return true;
}

bool JobControl::Unlock() {
    if (!Locked()) return true;
    FormState& form = view_.Form();
    const std::string configDir = ConfigDirOf(form.configPath);
    const std::optional<QString> password =
        AskText(QTr("解除锁定"), QTr("请输入工程师密码："), true);
    if (!password) return false;
    std::string secret = password->toStdString();
    // A wrong password costs its wait here.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const job::PasswordResult checked = job::CheckEngineerPassword(configDir, secret);
    // Restored before a message box can appear, as the wait cursor would otherwise cover it too.
    QGuiApplication::restoreOverrideCursor();
    Wipe(secret);
    if (checked.error != job::PasswordError::kNone) {
        Refuse(PasswordErrorText(checked, configDir));
        return false;
    }
    // Saved first, as in Lock: on failure the lock stays in force here and in the file.
    if (!job::SetLockedJob(form.configPath, "")) {
        Refuse(text::TrArgs("设置无法保存：%1", {form.configPath}));
        return false;
    }
    lockedSha256_.clear();
    ShowState();
    return true;
}

// Tests run from the general to the particular, and each refusal tells the operator why. With no
// job open, writing is free unless the bench is locked. The code is asked for last, so nobody has
// to type it for a finished job.
bool JobControl::AllowsWrite() {
    if (opening_) {
        Refuse(kTextOpening);
        return false;
    }
    if (!open_) {
        if (!Locked()) return true;
        Refuse(kTextLocked);
        return false;
    }
    if (quantity_->Reached()) {
        Refuse(text::TrArgs("本作业已完成：已写入 %1，不再写入。", {quantity_->CountText()}));
        return false;
    }
    if (open_->job.confirm && !confirmed_) {
        const std::optional<QString> code = AskText(
            QTr("确认码"),
            QString::fromStdString(text::TrArgs(
                "作业 %1 要求确认：请输入工单上的确认码（如 3FA2-91C0）：", {open_->job.name})),
            false);
        if (!code) return false;
        // A wrong code leaves confirmed_ false, so the next attempt asks again; a right one is
        // remembered until a job is opened anew.
        if (!job::CodeMatches(code->toStdString(), open_->sha256)) {
            Refuse(kTextWrongCode);
            return false;
        }
        confirmed_ = true;
    }
    return true;
}

void JobControl::OpenAtStart(const std::string& path) {
    const std::string configPath = view_.Form().configPath;
    // The lock is the window's alone to change: read once, kept here.
    lockedSha256_ = job::LockedJob(configPath);
    ShowState();
    const bool given = !path.empty();
    // A path handed in wins over the saved one.
    const std::string chosen = given ? path : ReadConfigValue(kSectionJob, kKeyJobPath, configPath);
    if (chosen.empty()) return;
    // The job's settings may open another port: that waits until the port
    // start-up worker is done with the saved one.
    opening_ = true;
    connect(startWait_, &QTimer::timeout, this, [this, chosen, given] {
        if (!view_.StartupFinished()) return;
        // Stopped before Open, which may show a message box; the box's event loop would otherwise
        // let the timer fire again and open the job a second time.
        startWait_->stop();
        opening_ = false;
        // A job that is refused now is closed, unless the bench is locked to
        // it: then nothing is written until an engineer unlocks it.
        if (!Open(chosen) && !given && !Locked())
            SaveSetting(view_.Form(), kSectionJob, kKeyJobPath, "");
    });
    startWait_->start();
}

}  // namespace velmora
