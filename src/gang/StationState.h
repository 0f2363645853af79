// One station as its supervisor follows it: the phase of its process, kept by
// one transition function, and what its events told (the banner, progress,
// boards written and failed, the last board's result, the prompt and the
// cause of a fault). Pure state: velmora-cli's gang prints it, the gang
// window's tile draws it, the tests feed it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "gang/StationEvent.h"
#include "text/Tr.h"

namespace velmora::gang {

enum class StationPhase {
    NotStarted,   // never run
    Running,      // its process runs
    Stopping,     // asked to stop: finishing the board in hand
    Ending,       // its run has ended (its end came); the process is going
    Refusing,     // it cannot start (its error came); the process is going
    Stopped,      // ended as it should, after its end
    Unexpected,   // its process ended without its end, or not with status 0
    Unanswered,   // a stop was not answered in time: its process was killed
    CannotStart,  // the process could not be started, or the station could not start its run
};

// What moves a station from phase to phase.
enum class StationInput {
    kStart,              // its process is started
    kStopAsked,          // the supervisor asked it to stop
    kEndEvent,           // its "end" came
    kErrorEvent,         // its "error" came: the run cannot start
    kExitedNormally,     // the process ended with status 0
    kExitedAbnormally,   // the process ended with another status, or by a signal
    kKilledForNoAnswer,  // the supervisor killed it: a stop went unanswered
    kFailedToStart,      // the process could not be started at all
};

// The one transition function.
StationPhase NextPhase(StationPhase phase, StationInput input);

// A tile's texts for the station's own states.
inline constexpr const char* kTextNotStarted = N_("未开始");
inline constexpr const char* kTextStopped = N_("已停止");
inline constexpr const char* kTextStopping = N_("正在完成当前板卡... ...");
inline constexpr const char* kTextStoppedUnexpectedly = N_("工位意外停止，可重新开始");
inline constexpr const char* kTextStopUnanswered = N_("工位未响应停止，已强制结束");
inline constexpr const char* kTextCannotStart = N_("工位无法启动");
inline constexpr const char* kTextTakeBoardOff = N_("请取下失败的板卡... ...");
inline constexpr const char* kTextPortLost = N_("串口已断开，等待重新连接... ...");

class StationState {
  public:
    // A run begins: what the last run left goes, the counters stay.
    void Started();
    void StopRequested();
    // One event of the running station.
    void Apply(const StationEvent& event);
    // The process has ended: normalExit with status 0 by itself, or killed for
    // a stop it did not answer. A board in hand then counts as failed, lost
    // (LostBoard), for the station could not tell of it.
    void Ended(bool normalExit, int exitStatus, bool killedForNoAnswer);
    // The process could not be started at all.
    void FailedToStart(const std::string& why);

    StationPhase Phase() const { return phase_; }
    // Its process runs.
    bool Active() const {
        return phase_ == StationPhase::Running || phase_ == StationPhase::Stopping ||
               phase_ == StationPhase::Ending || phase_ == StationPhase::Refusing;
    }
    // Its process has been started at least once, and its run began (the port
    // was opened: a banner came) or it is still going.
    bool RunBegan() const { return runBegan_; }
    // Ended in a fault: the process went unexpectedly, a stop went unanswered,
    // or it could not start.
    bool Faulted() const {
        return phase_ == StationPhase::Unexpected || phase_ == StationPhase::Unanswered ||
               phase_ == StationPhase::CannotStart;
    }

    // The banner as the last banner event gave it; none before the first.
    std::optional<BannerState> Banner() const { return banner_; }
    const std::string& BannerText() const { return bannerText_; }
    int Progress() const { return progress_; }
    int ProgressMax() const { return progressMax_; }
    // Boards ended written and failed, across the station's runs.
    int Written() const { return written_; }
    int Failed() const { return failed_; }
    std::optional<std::int64_t> LastDurationMs() const { return lastDurationMs_; }
    // The last board's end; none before the first.
    const std::optional<BoardReport>& LastBoard() const { return lastBoard_; }
    // The failure prompt of the last board, until the next board starts.
    const std::string& Prompt() const { return prompt_; }
    // The last board failed, and the next has not started yet.
    bool BoardFailed() const { return boardFailed_; }
    // A board is being written: its writing banner came, its end not yet.
    bool BoardInHand() const { return boardInHand_; }
    // The process ended in the middle of a board, which counts as failed.
    bool BoardLost() const { return boardLost_; }
    // Why the station cannot start (its error, or why its process could not).
    const std::string& Error() const { return error_; }
    int ExitStatus() const { return exitStatus_; }

    // What the operator should know beyond the banner, the most pressing
    // first (empty: nothing).
    std::string Note() const;

  private:
    void Move(StationInput input) { phase_ = NextPhase(phase_, input); }

    StationPhase phase_ = StationPhase::NotStarted;
    bool runBegan_ = false;
    std::optional<BannerState> banner_;
    std::string bannerText_;
    int progress_ = 0;
    int progressMax_ = 0;
    int written_ = 0;
    int failed_ = 0;
    std::optional<std::int64_t> lastDurationMs_;
    std::optional<BoardReport> lastBoard_;
    std::string prompt_;
    std::string message_;
    std::string failure_;  // the banner's text of the failed board
    std::string error_;
    bool boardFailed_ = false;
    bool boardInHand_ = false;
    bool boardLost_ = false;
    bool portLost_ = false;
    bool waitingRemoval_ = false;
    int exitStatus_ = 0;
};

}  // namespace velmora::gang
