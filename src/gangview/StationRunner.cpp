#include "gangview/StationRunner.h"

#include <optional>

#include "platform/TerminationSignals.h"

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
        killedForNoAnswer_ = true;
        process_.kill();
    });
}

StationRunner::~StationRunner() {
    // The process must not outlive its window; its port closes with it.
    disconnect(&process_, nullptr, this, nullptr);
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished(-1);
    }
}

void StationRunner::Start(const QString& program, const QStringList& args) {
    if (state_.Active()) return;
    killedForNoAnswer_ = false;
    state_.Started();
    emit Changed();
    process_.start(program, args, QIODevice::ReadOnly);
}

void StationRunner::Stop() {
    if (state_.Phase() != StationPhase::Running) return;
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
        if (const std::optional<StationEvent> event = ParseStationEvent(line)) {
            state_.Apply(*event);
            changed = true;
        }
    }
    if (changed) emit Changed();
}

void StationRunner::OnFinished(int exitCode, QProcess::ExitStatus status) {
    stopWait_.stop();
    // The last lines may come with the end.
    ReadEvents();
    if (process_.bytesAvailable() > 0) {
        if (const std::optional<StationEvent> event = ParseStationEvent(process_.readAll()))
            state_.Apply(*event);
    }
    state_.Ended(status == QProcess::NormalExit && exitCode == 0, exitCode, killedForNoAnswer_);
    emit Changed();
    emit Finished();
}

void StationRunner::OnError(QProcess::ProcessError error) {
    if (error != QProcess::FailedToStart) return;
    state_.FailedToStart(process_.errorString());
    emit Changed();
    emit Finished();
}

}  // namespace velmora
