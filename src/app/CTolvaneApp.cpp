#include "app/CTolvaneApp.h"

#include <QApplication>
#include <QIcon>
#include <QMessageBox>
#include <QSocketNotifier>
#ifdef _WIN32
#include <QWinEventNotifier>
#endif

#include "app/CMainFrame.h"
#include "app/QtTranslations.h"
#include "app/RecordsTroubleRelay.h"
#include "app/ReplyEndChoice.h"
#include "app/ShownReport.h"
#include "controls/QtText.h"
#include "controls/WindowsFont.h"
#include "form/CTolvaneView.h"
#include "form/JobControl.h"
#include "gangview/GangFrame.h"
#include "gangview/GangView.h"
#include "hart/tagHartComm.h"
#include "modbus/CAsyncSerialPort.h"
#include "platform/InstanceLock.h"
#include "platform/ManualResetEvent.h"
#include "platform/TerminationSignals.h"
#include "procedures/BoardRecorder.h"
#include "procedures/ModbusLineSettings.h"
#include "procedures/RecordSetup.h"
#include "records/RecordSupport.h"
#include "records/Recorder.h"
#include "settings/ConfigPath.h"
#include "write/ExitStatus.h"

// The icon is compiled into the GUI library; a static library must register
// its resources itself.
static void InitResources() {
    Q_INIT_RESOURCE(velmora);
}

namespace velmora {

CTolvaneApp::CTolvaneApp()
    : modbusPort_(std::make_unique<modbus::CAsyncSerialPort>()),
      hartPort_(std::make_unique<hart::tagHartComm>()),
      recordsTrouble_(std::make_unique<RecordsTroubleRelay>()) {
    InitResources();
    QApplication::setApplicationName(QString::fromUtf8(kAppTitle));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/velmora/velmora.png")));
    InstallFontSubstitutes();
    InstallQtTranslations();
}

CTolvaneApp::~CTolvaneApp() {
    // The frame and its form go first: no worker outlives them, and the ports
    // they use close after them.
    recordsTrouble_->SetReceiver({});
    gang_.reset();
    frame_.reset();
    boardRecorder_.reset();
    recorder_.reset();  // stores the rows still queued
}

bool CTolvaneApp::TakeInstanceLock() {
    instanceLock_ = std::make_unique<platform::InstanceLock>(kAppTitle);
    if (instanceLock_->Acquired()) return true;
    QMessageBox box(QMessageBox::Critical, QTr("错误"), QTr(kAlreadyRunning), QMessageBox::Ok);
    box.exec();
    return false;
}

std::optional<int> CTolvaneApp::InitInstance() {
    if (!TakeInstanceLock()) return ExitCode(ExitStatus::kAlreadyRunning);
    const std::string configPath = InitConfigPath().configPath;
    if (records::RecordsMissingCause().empty()) {
        records::RecorderSettings settings =
            RecorderSettingsFor(configPath, std::nullopt, "velmora");
        settings.troubleChanged = [relay = recordsTrouble_.get()](bool troubled) {
            relay->Report(troubled);
        };
        recorder_ = std::make_unique<records::Recorder>(std::move(settings));
        boardRecorder_ = std::make_unique<BoardRecorder>(*recorder_);
    }
    // Before the start-up worker opens the port.
    ApplyModbusLineModes(*modbusPort_, ReadModbusLineModes(configPath));

    auto* view = new CTolvaneView(*modbusPort_, *hartPort_);
    if (boardRecorder_) view->Form().observers.Add(boardRecorder_.get());
    frame_ = std::make_unique<CMainFrame>(view);
    AddReplyEndChoice(*view->ContextMenu(), *modbusPort_, configPath);
    recordsTrouble_->SetReceiver([view](bool troubled) { view->ShowRecordsTrouble(troubled); });
    view->OnInitialUpdate();
    view->Jobs().OpenAtStart(startJob_);
    frame_->showNormal();
    frame_->setWindowTitle(view->Jobs().Caption());
    return std::nullopt;
}

namespace {

// SIGTERM (a desktop logout) and SIGINT close the window as its close button
// does: the boards in hand are finished first.
int RunUntilClosed(QWidget& window) {
    const platform::ManualResetEvent& signalled = platform::WatchTerminationSignals();
    // The event as the system gives it: a descriptor that turns readable, or
    // on Windows an event object (Ctrl+C, Ctrl+Break, a stop asked by another
    // process).
#ifdef _WIN32
    QWinEventNotifier signalWatch(signalled.Handle());
    using Notifier = QWinEventNotifier;
#else
    QSocketNotifier signalWatch(signalled.Fd(), QSocketNotifier::Read);
    using Notifier = QSocketNotifier;
#endif
    QObject::connect(&signalWatch, &Notifier::activated, &window, [&window, &signalWatch] {
        signalWatch.setEnabled(false);  // the event stays set; one close request is enough
        window.close();
    });
    return QApplication::exec();
}

}  // namespace

int CTolvaneApp::Run(std::int64_t startNs) {
    if (const std::optional<int> status = InitInstance()) return *status;
    ReportWhenShown(*frame_, startNs);
    return RunUntilClosed(*frame_);
}

std::optional<int> CTolvaneApp::InitGang() {
    // One bench tool at a time, whichever window it shows.
    if (!TakeInstanceLock()) return ExitCode(ExitStatus::kAlreadyRunning);
    auto* view = new GangView;
    view->SetJob(startJob_);
    view->OnInitialUpdate();
    gang_ = std::make_unique<GangFrame>(view);
    gang_->show();
    return std::nullopt;
}

int CTolvaneApp::RunGang(std::int64_t startNs) {
    if (const std::optional<int> status = InitGang()) return *status;
    ReportWhenShown(*gang_, startNs);
    return RunUntilClosed(*gang_);
}

}  // namespace velmora
