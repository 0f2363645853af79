// What a station tile shows, kept from the station's events and from what
// became of its process. Pure state: the tile draws it, the tests feed it.
#pragma once

#include <QString>
#include <optional>

#include "gangview/StationEvent.h"
#include "write/FormSeam.h"

namespace velmora {

enum class StationPhase {
    NotStarted,   // never run in this window
    Running,      // its process runs
    Stopping,     // asked to stop: finishing the board in hand
    Stopped,      // ended as asked (its end came)
    Unexpected,   // its process ended without being asked to, or without its end
    Unanswered,   // a stop was not answered in time: its process was killed
    CannotStart,  // the process could not be started or the station could not open its port
};

// The tile's texts for the station's own states.
inline constexpr const char* kTextNotStarted = "未开始";
inline constexpr const char* kTextStopped = "已停止";
inline constexpr const char* kTextStopping = "正在完成当前板卡... ...";
inline constexpr const char* kTextStoppedUnexpectedly = "工位意外停止，可重新开始";
inline constexpr const char* kTextStopUnanswered = "工位未响应停止，已强制结束";
inline constexpr const char* kTextCannotStart = "工位无法启动";
inline constexpr const char* kTextTakeBoardOff = "请取下失败的板卡... ...";
inline constexpr const char* kTextPortLost = "串口已断开，等待重新连接... ...";

class StationState {
  public:
    // A run begins: what the last run left on the tile goes, the counters stay.
    void Started();
    void StopRequested();
    // Feeds one event of the running station.
    void Apply(const StationEvent& event);
    // The process has ended. killedForNoAnswer: it was killed because a stop
    // went unanswered. normalExit: it ended by itself with status 0.
    void Ended(bool normalExit, int exitStatus, bool killedForNoAnswer);
    // The process could not be started at all.
    void FailedToStart(const QString& why);

    StationPhase Phase() const { return phase_; }
    bool Active() const {
        return phase_ == StationPhase::Running || phase_ == StationPhase::Stopping;
    }

    // The banner: its state and text as the station's last banner event gave
    // them. No state before the first banner: the tile's design look.
    std::optional<BannerState> Banner() const { return banner_; }
    QString BannerText() const { return bannerText_; }
    int Progress() const { return progress_; }
    int ProgressMax() const { return progressMax_; }
    // Boards written and failed in this window, across the station's runs.
    int Written() const { return written_; }
    int Failed() const { return failed_; }
    std::optional<qint64> LastDurationMs() const { return lastDurationMs_; }
    // What the operator should know beyond the banner, the most pressing
    // first (empty: nothing).
    QString Note() const;
    // The station has ended in a fault (its process went unexpectedly, a
    // stop went unanswered, or it could not start): the fault is the news.
    bool Faulted() const {
        return phase_ == StationPhase::Unexpected || phase_ == StationPhase::Unanswered ||
               phase_ == StationPhase::CannotStart;
    }
    // The failure prompt of the last board, shown until the next board starts.
    QString Prompt() const { return prompt_; }
    // The last board failed, and the next has not started yet.
    bool BoardFailed() const { return boardFailed_; }
    // A board is being written: its writing banner came, its end not yet.
    bool BoardInHand() const { return boardInHand_; }
    // The process ended in the middle of a board, which then counts as
    // failed: the station could not tell of it.
    bool BoardLost() const { return boardLost_; }

  private:
    StationPhase phase_ = StationPhase::NotStarted;
    std::optional<BannerState> banner_;
    QString bannerText_;
    int progress_ = 0;
    int progressMax_ = 0;
    int written_ = 0;
    int failed_ = 0;
    std::optional<qint64> lastDurationMs_;
    QString prompt_;
    QString message_;
    QString failure_;  // the banner's text of the failed board
    QString error_;
    bool endSeen_ = false;
    bool boardFailed_ = false;
    bool boardInHand_ = false;
    bool boardLost_ = false;
    bool portLost_ = false;
    bool waitingRemoval_ = false;
    int exitStatus_ = 0;
};

}  // namespace velmora
