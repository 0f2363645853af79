// The station protocol on its own: each event written and read back, lines
// that are no event refused, and what the phase machine and the station's
// state make of a run. (Real velmora-cli output goes through the same parser
// in cli/CliStationTest.cpp.)
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "gang/StationEvent.h"
#include "gang/StationState.h"

namespace velmora::gang {
namespace {

// A base event with a fixed time and port, so that a test sets only the fields it is about.
StationEvent Event(EventKind kind) {
    StationEvent e;
    e.kind = kind;
    e.tMs = 7;
    e.time = "2026-12-17T08:30:00.123Z";
    e.port = "COM3";
    return e;
}
StationEvent Banner(BannerState state, const std::string& text) {
    StationEvent e = Event(EventKind::kBanner);
    e.banner = state;
    e.text = text;
    return e;
}
// The outcome follows from written alone: a failed board is write_protected whatever result is
// passed, so Board(false, 6, 900) is a write-protected board that failed after 900 ms.
StationEvent Board(bool written, int result, std::int64_t ms) {
    StationEvent e = Event(EventKind::kBoard);
    e.board.written = written;
    e.board.result = result;
    e.board.outcome = written ? "written" : "write_protected";
    e.board.durationMs = ms;
    e.board.protocol = "MODBUS";
    return e;
}
StationEvent Text(EventKind kind, const std::string& text) {
    StationEvent e = Event(kind);
    e.text = text;
    return e;
}

// Writes each event as a line, parses it and writes it again. Comparing the two lines covers
// whatever the writer puts out, without naming the fields of each kind here.
TEST(StationEventTest, EveryEventReadsBackAsItWasWritten) {
    std::vector<StationEvent> events;
    // The text holds a line break, which must not reach the output raw: the loop below allows a
    // newline only at the end of the line.
    events.push_back(Banner(BannerState::Failed, "板卡写保护\n（自动写入已停止）"));
    StationEvent progress = Event(EventKind::kProgress);
    progress.n = 3;
    progress.max = 13;
    events.push_back(progress);
    StationEvent counter = Event(EventKind::kCounter);
    counter.count = 41;
    events.push_back(counter);
    StationEvent board = Board(false, 6, 2612);
    board.board.counted = true;
    board.board.uniqueAddress = "20813A5C71";
    board.board.revision = 7;
    board.board.lost = true;
    events.push_back(board);
    for (const EventKind kind :
         {EventKind::kPrompt, EventKind::kMessage, EventKind::kNotice, EventKind::kError})
        events.push_back(Text(kind, "COM3 (/dev/ttyUSB2): no such device"));
    for (const EventKind kind : {EventKind::kWaitingRemoval, EventKind::kPortLost,
                                 EventKind::kPortBack, EventKind::kStopping})
        events.push_back(Event(kind));
    StationEvent end = Event(EventKind::kEnd);
    end.boardsWritten = 0;
    end.boardsFailed = 1;
    end.result = 6;
    end.outcome = "write_protected";
    events.push_back(end);
    StationEvent lost = Text(EventKind::kStationLost, "stopped unexpectedly (exit status 137)");
    lost.exitStatus = 137;
    events.push_back(lost);
    StationEvent gangEnd = Event(EventKind::kGangEnd);
    // The end of a whole gang belongs to no single port, so the port is emptied. The last check of
    // this test expects the key to be left out, not written with an empty value.
    gangEnd.port.clear();
    gangEnd.boardsWritten = 160;
    gangEnd.boardsFailed = 2;
    gangEnd.stations = 4;
    events.push_back(gangEnd);

    for (const StationEvent& e : events) {
        const std::string line = WriteEvent(e);
        SCOPED_TRACE(line);
        ASSERT_EQ(line.back(), '\n');
        EXPECT_EQ(line.find('\n'), line.size() - 1) << "one line";
        const std::optional<StationEvent> back = ParseEvent(line);
        ASSERT_TRUE(back.has_value());
        // The line the parsed event makes is the same line.
        EXPECT_EQ(WriteEvent(*back), line);
        // These are compared with the source event, since two equal lines would not show a field
        // that the writer leaves out. For gangEnd the absent port must come back empty.
        EXPECT_EQ(back->kind, e.kind);
        EXPECT_EQ(back->port, e.port);
        EXPECT_EQ(back->time, e.time);
    }
    EXPECT_EQ(WriteEvent(gangEnd).find("\"port\""), std::string::npos);
}

// Keeps two cases apart: a line that is broken or has a value of the wrong type gives no event,
// while a well-formed event with an unknown name parses as kOther.
TEST(StationEventTest, LinesThatAreNoEventAreRefusedAndUnknownEventsPassedOver) {
    for (const char* line : {
             "progress: 3/13",                                   // a human line
             R"([{"event":"end"}])",                             // not an object
             R"({"t_ms":0,"port":"COM1"})",                      // no event
             R"({"event":"banner","kind":"blue","text":"x"})",   // no such banner
             R"({"event":"board","result":0,"written":"yes"})",  // written not true/false
             R"({"event":"progress","n":3,"max":13)",            // cut short
             "",
         })
        EXPECT_FALSE(ParseEvent(line).has_value()) << line;
    const std::optional<StationEvent> later =
        ParseEvent(R"({"event":"temperature","t_ms":0,"port":"COM1","celsius":40})");
    // Stops the test here when nothing was parsed, because the next checks dereference the result.
    ASSERT_TRUE(later.has_value());
    EXPECT_EQ(later->kind, EventKind::kOther);
    EXPECT_TRUE(HumanLineOf(*later).text.empty());
}

// A text with line breaks becomes a single line: one break, or two in a row as in the prompt,
// turns into one space. Among these cases only the prompt is marked toErrors, and an event with
// nothing to tell a person gives an empty text.
TEST(StationEventTest, HumanLinesSayWhatAPersonReads) {
    const struct {
        StationEvent event;
        const char* text;
        bool toErrors;
    } cases[] = {
        {Banner(BannerState::Writing, "正在写入，请稍候... ..."),
         "writing: 正在写入，请稍候... ...", false},
        {Banner(BannerState::Failed, "写入失败，请插入新板卡... ...\n（自动写入已停止）"),
         "failure: 写入失败，请插入新板卡... ... （自动写入已停止）", false},
        {Board(true, 0, 2600), "board: written in 2600 ms", false},
        {Board(false, 6, 900), "board: failed (6) after 900 ms", false},
        {Text(EventKind::kPrompt, "写入失败！\n\n通讯协议：MODBUS"),
         "prompt: 写入失败！ 通讯协议：MODBUS", true},
        {Event(EventKind::kWaitingRemoval),
         "removal: waiting for the failed board to be taken away", false},
        {Event(EventKind::kPortLost), "", false},
    };
    for (const auto& c : cases) {
        const HumanLine line = HumanLineOf(c.event);
        EXPECT_EQ(line.text, c.text);
        EXPECT_EQ(line.toErrors, c.toErrors) << c.text;
    }
    // One event is changed step by step, with boardsFailed left at 1. Without a result the counts
    // are shown, result 9 gives "failed (9)", and once the result is cleared again the outcome
    // word is shown instead.
    StationEvent end = Event(EventKind::kEnd);
    end.boardsWritten = 41;
    end.boardsFailed = 1;
    EXPECT_EQ(HumanLineOf(end).text, "boards written: 41, failed: 1");
    end.boardsWritten = 0;
    end.result = 9;
    end.outcome = "no_identification";
    EXPECT_EQ(HumanLineOf(end).text, "result: failed (9)");
    end.result.reset();
    end.outcome = "refused";
    EXPECT_EQ(HumanLineOf(end).text, "result: refused");
}

// One good board from the idle banner to success. Tests also pick entries by index, so the order
// matters: 0 is the idle banner and 1 is the writing banner that starts a board.
const std::vector<StationEvent> kWrittenBoard = {
    Banner(BannerState::Idle, "请插入新板卡... ..."),
    Banner(BannerState::Writing, "正在写入，请稍候... ..."),
    [] {
        StationEvent e = Event(EventKind::kProgress);
        // Progress stops at 12 of 13, so the 0 expected after the board is a reset and not a value
        // that was never set.
        e.n = 12;
        e.max = 13;
        return e;
    }(),
    Board(true, 0, 2600),
    Banner(BannerState::Succeeded, "写入成功，请插入新板卡... ..."),
};
// One failed board. Entries 0 to 2 alone make a failure without a prompt, which a test below
// relies on; the prompt and the wait for removal come after them.
const std::vector<StationEvent> kFailedBoard = {
    Banner(BannerState::Writing, "正在写入，请稍候... ..."),
    Board(false, 6, 900),
    Banner(BannerState::Failed, "板卡写保护"),
    Text(EventKind::kPrompt, "协议：MODBUS 串口：COM3"),
    Event(EventKind::kWaitingRemoval),
};

void Feed(StationState& state, const std::vector<StationEvent>& events) {
    for (const StationEvent& e : events)
        state.Apply(e);
}

// Feeds a good, a failed and another good board through one state, because the note must outlive
// an idle banner but not the writing banner that follows it.
TEST(StationStateTest, AFailedBoardKeepsItsPromptUntilTheNextBoardStarts) {
    StationState state;
    state.Started();
    Feed(state, kWrittenBoard);
    EXPECT_EQ(state.Banner(), BannerState::Succeeded);
    EXPECT_EQ(state.Written(), 1);
    EXPECT_EQ(state.LastDurationMs(), 2600);
    EXPECT_EQ(state.Progress(), 0);  // the board is done

    Feed(state, kFailedBoard);
    EXPECT_EQ(state.BannerText(), "板卡写保护");
    EXPECT_EQ(state.Failed(), 1);
    EXPECT_EQ(state.LastBoard()->result, 6);
    EXPECT_EQ(state.Note(), "协议：MODBUS 串口：COM3");
    // Taken off: the loop's empty polls keep the failure told.
    state.Apply(kWrittenBoard[0]);
    EXPECT_EQ(state.Note(), "协议：MODBUS 串口：COM3");
    // The next board starts: the prompt goes.
    Feed(state, kWrittenBoard);
    EXPECT_TRUE(state.Note().empty());
    EXPECT_EQ(state.Written(), 2);
    EXPECT_EQ(state.Failed(), 1);
}

// Feeds only the first three events of the failed board, so there is no prompt text to show and
// the state has to supply a note of its own.
TEST(StationStateTest, AFailureWithoutPromptAsksForTheBoardToBeTakenOffThenKeepsItsText) {
    StationState state;
    state.Started();
    Feed(state, {kFailedBoard[0], kFailedBoard[1], kFailedBoard[2]});
    EXPECT_TRUE(state.BoardFailed());
    EXPECT_EQ(state.Note(), kTextTakeBoardOff);
    // The lost port takes over the note only while it lasts: once the port is back, the request to
    // take the board off returns.
    state.Apply(Event(EventKind::kPortLost));
    EXPECT_EQ(state.Note(), kTextPortLost);
    state.Apply(Event(EventKind::kPortBack));
    EXPECT_EQ(state.Note(), kTextTakeBoardOff);
    // The idle banner replaces the failed banner but does not end the failure. The note now holds
    // the failed banner's text, so the reason stays readable until the next writing banner clears
    // it.
    state.Apply(kWrittenBoard[0]);
    EXPECT_EQ(state.Banner(), BannerState::Idle);
    EXPECT_EQ(state.Note(), "板卡写保护");
    state.Apply(kWrittenBoard[1]);
    EXPECT_FALSE(state.BoardFailed());
    EXPECT_TRUE(state.Note().empty());
}

// Each case starts alike: one board written, then a second one begun and left without a result. An
// end or an error event settles that second board, while a process that goes without either leaves
// it lost and counted as failed.
TEST(StationStateTest, HowTheProcessEndedDecidesThePhaseAndTheBoardInHand) {
    const StationEvent end = Event(EventKind::kEnd);
    const StationEvent error = Text(EventKind::kError, "串口 COM3 无法打开");
    // The phase depends on both the events and the exit. A normal exit without an end event is
    // Unexpected, and so is an end event followed by a crash, though in the latter the board is
    // not lost.
    const struct {
        const char* what;
        std::vector<StationEvent> events;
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
        Feed(state, {kFailedBoard[0]});  // a board in hand when the process goes
        // The stop is requested before the case's events are fed, so an end event arrives as the
        // answer to it, in the Stopping phase.
        if (c.stopAsked) state.StopRequested();
        EXPECT_EQ(state.Phase(), c.stopAsked ? StationPhase::Stopping : StationPhase::Running);
        Feed(state, c.events);
        EXPECT_TRUE(state.Active()) << c.what << ": the process has not ended yet";
        // Must come after the events: an end or error event alone leaves the state active, and
        // only this call settles the final phase and the board in hand.
        state.Ended(c.normalExit, c.normalExit ? 0 : 9, c.killed);
        EXPECT_EQ(state.Phase(), c.phase) << c.what;
        EXPECT_FALSE(state.Active()) << c.what;
        EXPECT_EQ(state.Written(), 1) << c.what;
        EXPECT_EQ(state.BoardLost(), c.boardLost) << c.what;
        EXPECT_EQ(state.Failed(), c.boardLost ? 1 : 0) << c.what;
        // No board event told of the lost board, so the state itself must have made this record;
        // otherwise the last board would still be the written one.
        if (c.boardLost) {
            EXPECT_EQ(state.LastBoard()->outcome, "station_lost") << c.what;
        }
        // Started again, the counters go on from where they were.
        state.Started();
        Feed(state, kWrittenBoard);
        EXPECT_EQ(state.Written(), 2) << c.what;
        EXPECT_EQ(state.Phase(), StationPhase::Running) << c.what;
    }
}

// An input that makes no sense in a phase returns the same phase, such as a stop when Stopped or a
// start when Running. The other checks show moves that do happen, such as a start after
// Unexpected.
TEST(StationStateTest, ThePhaseMachineIgnoresWhatCannotHappenInAPhase) {
    EXPECT_EQ(NextPhase(StationPhase::Stopped, StationInput::kStopAsked), StationPhase::Stopped);
    EXPECT_EQ(NextPhase(StationPhase::Running, StationInput::kStart), StationPhase::Running);
    EXPECT_EQ(NextPhase(StationPhase::Unexpected, StationInput::kStart), StationPhase::Running);
    // An abnormal exit reported after the station has Stopped must not turn a finished run into an
    // Unexpected one.
    EXPECT_EQ(NextPhase(StationPhase::Stopped, StationInput::kExitedAbnormally),
              StationPhase::Stopped);
    // A kill for want of an answer ends in Unanswered from Refusing too, just as it does after a
    // stop request in the table above.
    EXPECT_EQ(NextPhase(StationPhase::Refusing, StationInput::kKilledForNoAnswer),
              StationPhase::Unanswered);
    EXPECT_EQ(NextPhase(StationPhase::NotStarted, StationInput::kFailedToStart),
              StationPhase::CannotStart);
}

}  // namespace
}  // namespace velmora::gang
