/*
 * Runs a station as a child process and turns its standard output into state changes. Start
 * launches it, ReadEvents feeds each parsed line to state_, and Stop asks it to end and starts a
 * timer that kills it if it does not. A run closes through OnFinished, or through OnError when the
 * process never started, and either one emits Changed and then Finished.
 */
#include "gangview/StationRunner.h"

#include <optional>

#include "platform/Clock.h"
#include "platform/TerminationSignals.h"
#include "records/RecordTime.h"

namespace velmora {

StationRunner::StationRunner(QObject* parent) : QObject(parent) {
    // The stations' complaints (a port without permission, say) go where the
    // window's own go.
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    stopWait_.setSingleShot(true);
    stopWait_.setInterval(gang::kStopAnswerMs);
    connect(&process_, &QProcess::readyReadStandardOutput, this, &StationRunner::ReadEvents);
    connect(&process_, &QProcess::finished, this, &StationRunner::OnFinished);
    connect(&process_, &QProcess::errorOccurred, this, &StationRunner::OnError);
    connect(&stopWait_, &QTimer::timeout, this, [this] {
        if (process_.state() == QProcess::NotRunning) return;
        // Set before the kill, so that OnFinished can tell this forced end from a crash.
        killedForNoAnswer_ = true;
        process_.kill();
    });
}

// The signals are cut first because waitForFinished can emit finished, and OnFinished would then
// work on an object being destroyed.
StationRunner::~StationRunner() {
    // The process must not outlive its window; its port closes with it.
    disconnect(&process_, nullptr, this, nullptr);
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished(-1);
    }
}

void StationRunner::Start(const QString& program, const QStringList& args,
                          const gang::StationSetup& setup) {
    if (state_.Active()) return;
    killedForNoAnswer_ = false;
    setup_ = setup;
    // The state changes before the launch, since a failed start may be reported from within
    // start() and must not be overwritten.
    state_.Started();
    emit Changed();
    process_.start(program, args, QIODevice::ReadOnly);
}

void StationRunner::Stop() {
    if (state_.Phase() != gang::StationPhase::Running) return;
    state_.StopRequested();
    emit Changed();
    if (process_.state() == QProcess::NotRunning) return;
    // Not QProcess::terminate: on Windows that posts WM_CLOSE, which a
    // station without a window never gets.
    platform::AskProcessToStop(process_.processId());
    stopWait_.start();
}

void StationRunner::ReadEvents() {
    bool changed = false;
    while (process_.canReadLine()) {
        const QByteArray line = process_.readLine();
        if (const std::optional<gang::StationEvent> event =
                gang::ParseEvent(std::string_view(line.constData(), line.size()))) {
            const bool inHand = state_.BoardInHand();
            state_.Apply(*event);
            // Only the step from no board to a board in hand sets the clocks; later events about
            // the same board leave them alone.
            if (!inHand && state_.BoardInHand()) {
                boardStartedAtMs_ = records::UtcNowMs();
                boardStartNs_ = platform::MonotonicNs();
            }
            changed = true;
        }
    }
    if (changed) emit Changed();
}

void StationRunner::OnFinished(int exitCode, QProcess::ExitStatus status) {
    // A timer left running could fire during the next run and kill it.
    stopWait_.stop();
    // The last lines may come with the end.
    ReadEvents();
    // A last line without a line end is not seen by canReadLine, so it is parsed here, before
    // Ended judges the run.
    if (process_.bytesAvailable() > 0) {
        const QByteArray rest = process_.readAll();
        if (const std::optional<gang::StationEvent> event =
                gang::ParseEvent(std::string_view(rest.constData(), rest.size())))
            state_.Apply(*event);
    }
    state_.Ended(status == QProcess::NormalExit && exitCode == 0, exitCode, killedForNoAnswer_);
    if (state_.BoardLost() && lostBoards_ != nullptr) {
        lostBoards_->Record(gang::LostBoardRecord(
            setup_, boardStartedAtMs_, (platform::MonotonicNs() - boardStartNs_) / 1'000'000));
    }
    emit Changed();
    emit Finished();
}

void StationRunner::OnError(QProcess::ProcessError error) {
    // A crash also brings finished, so acting on it here would emit Finished twice.
    if (error != QProcess::FailedToStart) return;
    state_.FailedToStart(process_.errorString().toStdString());
    emit Changed();
    emit Finished();
}

}  // namespace velmora
