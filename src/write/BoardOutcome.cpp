/*
 * Maps the ways a board can end to the codes, texts and statuses reported for it, all held in one
 * compile-time table. The WriteResult of a finished write goes through OutcomeOfWriteResult to
 * become an outcome, and FactsOf then gives that outcome's row. Both search the table from the top
 * and fall back on the request-failed case when nothing matches.
 */
#include "write/BoardOutcome.h"

#include <array>

#include "write/StatusPanel.h"
#include "write/WriteControl.h"

namespace velmora {

namespace {

// Keep the rows in the order of the enumeration, because the fallback in FactsOf picks its row by
// position.
constexpr std::array<OutcomeFacts, 8> kOutcomes = {{
    {BoardOutcome::kWritten, kResultNone, "written", true, false, kResultNone, ExitStatus::kDone,
     BannerState::Succeeded, kTextSucceeded},
    {BoardOutcome::kNoAnswer, 1, "no_answer", false, false, kResultNone, ExitStatus::kNotWritten,
     BannerState::Failed, kTextFailed},
    {BoardOutcome::kRequestFailed, kResultRequestFailed, "request_failed", false, true,
     kResultRequestFailed, ExitStatus::kRequestFailed, BannerState::Failed, kTextFailed},
    {BoardOutcome::kCommOverflow, kResultCommOverflow, "comm_overflow", false, false,
     kResultCommOverflow, ExitStatus::kCommOverflow, BannerState::Failed, kTextNotSupported},
    {BoardOutcome::kNotSupported, kResultNotSupported, "not_supported", false, false,
     kResultNotSupported, ExitStatus::kNotSupported, BannerState::Failed, kTextNotSupported},
    {BoardOutcome::kWriteProtected, kResultWriteProtected, "write_protected", false, false,
     kResultWriteProtected, ExitStatus::kWriteProtected, BannerState::Failed, kTextWriteProtected},
    {BoardOutcome::kNoIdentification, kResultNoIdentification, "no_identification", false, true,
     kResultNoIdentification, ExitStatus::kNoIdentification, BannerState::Failed, kTextFailed},
    {BoardOutcome::kStationLost, kResultStationLost, "station_lost", false, false,
     kResultStationLost, ExitStatus::kStationLost, BannerState::Failed, kTextBoardLost},
}};

// A failed board's velmora-cli status is its result code.
static_assert([] {
    // Evaluated while compiling, so a row whose code and exit status drift apart stops the build.
    // A lost station is exempt, since its status of 70 follows sysexits.h.
    for (const OutcomeFacts& facts : kOutcomes)
        if (!facts.written && facts.outcome != BoardOutcome::kNoAnswer &&
            facts.outcome != BoardOutcome::kStationLost && ExitCode(facts.exitStatus) != facts.code)
            return false;
    return true;
}());

}  // namespace

const OutcomeFacts& FactsOf(BoardOutcome outcome) {
    for (const OutcomeFacts& facts : kOutcomes)
        if (facts.outcome == outcome) return facts;
    return kOutcomes[static_cast<std::size_t>(BoardOutcome::kRequestFailed)];
}

BoardOutcome OutcomeOfWriteResult(int writeResult) {
    // The kNoAnswer row also leaves kResultNone, so a board that never answered cannot be told
    // from a written one by this value alone.
    if (writeResult == kResultNone) return BoardOutcome::kWritten;
    for (const OutcomeFacts& facts : kOutcomes)
        if (facts.writeResult == writeResult && facts.outcome != BoardOutcome::kStationLost)
            return facts.outcome;
    // Any other code a write leaves is a failed request, as its banner says.
    return BoardOutcome::kRequestFailed;
}

}  // namespace velmora
