// The station's event lines and what its tile keeps of them.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "gangview/StationEvent.h"
#include "gangview/StationState.h"

namespace velmora {
namespace {

// EXPECT is used because ASSERT cannot stand in a function that returns a value. A refused line is
// reported and then goes on as a default event.
StationEvent Parsed(const std::string& line) {
    const std::optional<StationEvent> event = ParseStationEvent(QByteArray::fromStdString(line));
    EXPECT_TRUE(event.has_value()) << line;
    return event.value_or(StationEvent{});
}

// Applies the lines in order, which matters because the state carries over from one event to the
// next.
void Feed(StationState& state, const std::vector<std::string>& lines) {
    for (const std::string& line : lines)
        state.Apply(Parsed(line));
}

TEST(StationEventTest, TakesEachEventWithItsFields) {
    // This line ends in a newline, so the parser has to accept one after the closing brace.
    StationEvent e =
        Parsed(R"({"event":"banner","t_ms":12,"port":"COM4","kind":"failed","text":"板卡写保护"})"
               "\n");
    EXPECT_EQ(e.type, StationEventType::Banner);
    EXPECT_EQ(e.tMs, 12);
    EXPECT_EQ(e.port, QStringLiteral("COM4"));
    EXPECT_EQ(e.kind, BannerState::Failed);
    EXPECT_EQ(e.text, QStringLiteral("板卡写保护"));

    e = Parsed(R"({"event":"progress","t_ms":1,"port":"COM4","n":3,"max":13})");
    EXPECT_EQ(e.type, StationEventType::Progress);
    EXPECT_EQ(e.n, 3);
    EXPECT_EQ(e.max, 13);

    e = Parsed(
        R"({"event":"board","t_ms":2,"port":"COM4","result":6,"written":false,"duration_ms":2612,"board_type":2})");
    // The line also carries board_type, which has no check here: a further field does not get the
    // event refused.
    EXPECT_EQ(e.type, StationEventType::Board);
    EXPECT_EQ(e.result, 6);
    EXPECT_FALSE(e.written);
    EXPECT_EQ(e.durationMs, 2612);

    e = Parsed(R"({"event":"end","t_ms":9,"port":"COM4","written":5,"failed":1})");
    EXPECT_EQ(e.type, StationEventType::End);
    // "written" means two things: true or false in a board event, which goes to written, and a
    // number in an end event, which goes to count.
    EXPECT_EQ(e.count, 5);
    EXPECT_EQ(e.failed, 1);

    const struct {
        const char* line;
        StationEventType type;
    } kinds[] = {
        {R"({"event":"written","t_ms":0,"port":"COM1","count":1})", StationEventType::Written},
        {R"({"event":"prompt","t_ms":0,"port":"COM1","text":"x"})", StationEventType::Prompt},
        {R"({"event":"message","t_ms":0,"port":"COM1","text":"x"})", StationEventType::Message},
        {R"({"event":"waiting_removal","t_ms":0,"port":"COM1"})", StationEventType::WaitingRemoval},
        {R"({"event":"port_lost","t_ms":0,"port":"COM1"})", StationEventType::PortLost},
        {R"({"event":"port_back","t_ms":0,"port":"COM1"})", StationEventType::PortBack},
        {R"({"event":"error","t_ms":0,"port":"COM1","text":"x"})", StationEventType::Error},
        // Events added later are passed over, not refused.
        {R"({"event":"temperature","t_ms":0,"port":"COM1","celsius":40})", StationEventType::Other},
    };
    // The line is printed on a mismatch, since the loop alone would not tell which kind failed.
    for (const auto& kind : kinds)
        EXPECT_EQ(Parsed(kind.line).type, kind.type) << kind.line;
}

TEST(StationEventTest, RefusesLinesThatAreNoEvent) {
    // The banner and board lines here are sound JSON objects with a known event, so a bad value in
    // one field is enough to refuse the whole line.
    for (const char* line : {
             "progress: 3/13",                                   // a human line
             R"([{"event":"end"}])",                             // not an object
             R"({"t_ms":0,"port":"COM1"})",                      // no event
             R"({"event":"banner","kind":"blue","text":"x"})",   // no such banner
             R"({"event":"board","result":0,"written":"yes"})",  // written not true/false
             R"({"event":"progress","n":3,"max":13)",            // cut short
             "",
         })
        EXPECT_FALSE(ParseStationEvent(line).has_value()) << line;
}

// Tests also pick single lines by index: 0 is the grey idle banner and 1 the writing banner that
// starts a board. Keep the order when adding lines.
const std::vector<std::string> kWrittenBoard = {
    R"({"event":"banner","t_ms":0,"port":"COM3","kind":"idle","text":"请插入新板卡... ..."})",
    R"({"event":"banner","t_ms":1,"port":"COM3","kind":"writing","text":"正在写入，请稍候... ..."})",
    R"({"event":"progress","t_ms":2,"port":"COM3","n":12,"max":13})",
    R"({"event":"written","t_ms":3,"port":"COM3","count":1})",
    R"({"event":"progress","t_ms":4,"port":"COM3","n":13,"max":13})",
    R"({"event":"board","t_ms":5,"port":"COM3","result":0,"written":true,"duration_ms":2600})",
    R"({"event":"banner","t_ms":6,"port":"COM3","kind":"succeeded","text":"写入成功，请插入新板卡... ..."})",
};
// Used by index as well: 0 starts the board, 1 is its progress, 2 its result and 3 the failed
// banner. The prompt at 4 can thus be left out.
const std::vector<std::string> kFailedBoard = {
    R"({"event":"banner","t_ms":7,"port":"COM3","kind":"writing","text":"正在写入，请稍候... ..."})",
    R"({"event":"progress","t_ms":8,"port":"COM3","n":4,"max":13})",
    R"({"event":"board","t_ms":9,"port":"COM3","result":6,"written":false,"duration_ms":900})",
    R"({"event":"banner","t_ms":9,"port":"COM3","kind":"failed","text":"板卡写保护"})",
    R"({"event":"prompt","t_ms":9,"port":"COM3","text":"协议：MODBUS 串口：COM3"})",
    R"({"event":"waiting_removal","t_ms":9,"port":"COM3"})",
};

TEST(StationStateTest, AFailedBoardKeepsItsPromptUntilTheNextBoardStarts) {
    StationState state;
    state.Started();
    Feed(state, kWrittenBoard);
    EXPECT_EQ(state.Banner(), BannerState::Succeeded);
    EXPECT_EQ(state.Written(), 1);
    EXPECT_EQ(state.LastDurationMs(), 2600);
    // The last progress line said 13 of 13, so the 0 comes from the end of the board and not from
    // a progress event.
    EXPECT_EQ(state.Progress(), 0);  // the board is done

    Feed(state, kFailedBoard);
    EXPECT_EQ(state.Banner(), BannerState::Failed);
    EXPECT_EQ(state.BannerText(), QStringLiteral("板卡写保护"));
    EXPECT_EQ(state.Failed(), 1);
    EXPECT_EQ(state.LastDurationMs(), 900);
    EXPECT_EQ(state.Note(), QStringLiteral("协议：MODBUS 串口：COM3"));
    // Taken off: the loop's empty polls keep the failure on the tile.
    state.Apply(Parsed(
        R"({"event":"banner","t_ms":20,"port":"COM3","kind":"idle","text":"请插入新板卡... ..."})"));
    EXPECT_EQ(state.Note(), QStringLiteral("协议：MODBUS 串口：COM3"));
    // The next board starts: the prompt goes.
    Feed(state, kWrittenBoard);
    EXPECT_TRUE(state.Note().isEmpty());
    // The second good board makes 1 + 1 = 2 written. The failure count stays at 1, as a new board
    // clears the note but not the counters.
    EXPECT_EQ(state.Written(), 2);
    EXPECT_EQ(state.Failed(), 1);
}

TEST(StationStateTest, AFailureWithoutPromptAsksForTheBoardToBeTakenOffThenKeepsItsText) {
    StationState state;
    state.Started();
    // Result and failed banner without the prompt line, so the note has to come from the state's
    // own text.
    Feed(state, {kFailedBoard[0], kFailedBoard[2], kFailedBoard[3]});
    EXPECT_TRUE(state.BoardFailed());
    EXPECT_EQ(state.Note(), QString::fromUtf8(kTextTakeBoardOff));
    // A lost port covers the note only for as long as it lasts. Once the port is back, the request
    // to take the board off shows again, so the failure must be remembered beneath it.
    state.Apply(Parsed(R"({"event":"port_lost","t_ms":1,"port":"COM3"})"));
    EXPECT_EQ(state.Note(), QString::fromUtf8(kTextPortLost));
    state.Apply(Parsed(R"({"event":"port_back","t_ms":2,"port":"COM3"})"));
    EXPECT_EQ(state.Note(), QString::fromUtf8(kTextTakeBoardOff));
    // Taken off: the banner turns grey, the failure stays told.
    state.Apply(Parsed(kWrittenBoard[0]));
    // Banner and failure are kept apart: the idle banner resets the first, while BoardFailed holds
    // until the next writing banner.
    EXPECT_EQ(state.Banner(), BannerState::Idle);
    EXPECT_TRUE(state.BoardFailed());
    EXPECT_EQ(state.Note(), QStringLiteral("板卡写保护"));
    state.Apply(Parsed(kWrittenBoard[1]));
    EXPECT_FALSE(state.BoardFailed());
    EXPECT_TRUE(state.Note().isEmpty());
}

// Each case first writes one good board and then leaves a second at 4 of 13, so that the way the
// process ends has to settle what becomes of that second board.
TEST(StationStateTest, HowTheProcessEndedDecidesThePhaseAndTheBoardInHand) {
    const std::string end = R"({"event":"end","t_ms":0,"port":"COM3","written":1,"failed":0})";
    const std::string error =
        R"({"event":"error","t_ms":0,"port":"COM3","text":"串口 COM3 无法打开"})";
    // An end or error line settles the board in hand, so it is not counted as lost. Without
    // either, the board is lost, whether the exit was normal or not. The phase depends on more: an
    // end line followed by a crash is still Unexpected, and an error line gives CannotStart even
    // though the exit is not normal.
    const struct {
        const char* what;
        std::vector<std::string> lines;
        bool stopAsked, normalExit, killed;
        StationPhase phase;
        bool boardLost;  // the board in hand counts as failed: the station could not tell of it
    } cases[] = {
        {"stopped and answered", {end}, true, true, false, StationPhase::Stopped, false},
        {"killed mid-board", {}, false, false, false, StationPhase::Unexpected, true},
        {"ended 0 without its end", {}, false, true, false, StationPhase::Unexpected, true},
        {"its end, then a crash", {end}, true, false, false, StationPhase::Unexpected, false},
        {"stop not answered", {}, true, false, true, StationPhase::Unanswered, true},
        {"port cannot be opened", {error}, false, false, false, StationPhase::CannotStart, false},
    };
    for (const auto& c : cases) {
        StationState state;
        state.Started();
        Feed(state, kWrittenBoard);
        // A board in hand when the process goes.
        Feed(state, {kFailedBoard[0], kFailedBoard[1]});
        // The request comes before the last lines and the exit, as the state must know that a stop
        // was asked for when it judges the end.
        if (c.stopAsked) state.StopRequested();
        EXPECT_EQ(state.Phase(), c.stopAsked ? StationPhase::Stopping : StationPhase::Running);
        Feed(state, c.lines);
        // The exit code is 0 for a normal exit and 9 otherwise; killed is set only in the case
        // where the stop went unanswered.
        state.Ended(c.normalExit, c.normalExit ? 0 : 9, c.killed);
        EXPECT_EQ(state.Phase(), c.phase) << c.what;
        EXPECT_FALSE(state.Active()) << c.what;
        // One good board was counted from its own events. The end line repeats that total as
        // written 1, and it must not be added again to make 2.
        EXPECT_EQ(state.Written(), 1) << c.what;
        EXPECT_EQ(state.BoardLost(), c.boardLost) << c.what;
        // The fed lines hold no failed board result, so a count of 1 can only be the lost board.
        EXPECT_EQ(state.Failed(), c.boardLost ? 1 : 0) << c.what;
        // Started again, the counters go on from where they were.
        state.Started();
        Feed(state, kWrittenBoard);
        // The restart keeps the 1 from before and the new board adds 1. Phase and board in hand,
        // in contrast, start afresh.
        EXPECT_EQ(state.Written(), 2) << c.what;
        EXPECT_EQ(state.Phase(), StationPhase::Running) << c.what;
    }
}

}  // namespace
}  // namespace velmora
