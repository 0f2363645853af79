// One station of the gang window: a velmora-cli process on one port, writing
// board after board, whose events keep the station's state. A station that
// crashes or hangs touches no other one, and the system closes its port.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QProcess>
#include <QStringList>
#include <QTimer>

#include "gang/GangSupervisor.h"
#include "gang/LostBoard.h"
#include "gang/StationState.h"

namespace velmora {

class StationRunner : public QObject {
    Q_OBJECT

  public:
    explicit StationRunner(QObject* parent = nullptr);
    ~StationRunner() override;  // a process still running is killed

    // Starts program with args, a station set up to write as setup says;
    // ignored while the station is active.
    void Start(const QString& program, const QStringList& args, const gang::StationSetup& setup);
    // Where a board that the station's process left in its middle is
    // recorded (none: not recorded). Must outlive the runner's stations.
    void SetLostBoardRecorder(gang::LostBoardRecorder* recorder) { lostBoards_ = recorder; }
    // Asks the station to stop after the board in hand (SIGTERM). A stop not
    // answered within the stop wait ends the process by force.
    void Stop();
    // The wait for a stop's answer (gang::kStopAnswerMs unless changed).
    void SetStopWaitMs(int ms) { stopWait_.setInterval(ms); }

    const gang::StationState& State() const { return state_; }
    bool Active() const { return state_.Active(); }
    // The process's id while it runs, else 0.
    qint64 ProcessId() const { return process_.processId(); }

  signals:
    // The state has changed (an event, a start, a stop or the end).
    void Changed();
    // The station is no longer active.
    void Finished();

  private:
    void ReadEvents();
    void OnFinished(int exitCode, QProcess::ExitStatus status);
    void OnError(QProcess::ProcessError error);

    QProcess process_;
    QTimer stopWait_;
    gang::StationState state_;
    bool killedForNoAnswer_ = false;
    gang::StationSetup setup_;
    gang::LostBoardRecorder* lostBoards_ = nullptr;
    // The board in hand: when its writing began (UTC ms, and monotonic).
    qint64 boardStartedAtMs_ = 0;
    qint64 boardStartNs_ = 0;
};

}  // namespace velmora
