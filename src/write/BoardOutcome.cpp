#include "write/BoardOutcome.h"

#include <array>

#include "write/StatusPanel.h"
#include "write/WriteControl.h"

namespace velmora {

namespace {

// The exit status of velmora-cli for a single write: the result code where
// the write leaves one, else 1 (a HART board that did not answer). A board
// lost by its station ends its gang with 70.
constexpr int kExitNoAnswer = 1;
constexpr int kExitStationLost = 70;

constexpr std::array<OutcomeFacts, 8> kOutcomes = {{
    {BoardOutcome::kWritten, kResultNone, "written", true, false, kResultNone, 0,
     BannerState::Succeeded, kTextSucceeded},
    {BoardOutcome::kNoAnswer, 1, "no_answer", false, false, kResultNone, kExitNoAnswer,
     BannerState::Failed, kTextFailed},
    {BoardOutcome::kRequestFailed, kResultRequestFailed, "request_failed", false, true,
     kResultRequestFailed, kResultRequestFailed, BannerState::Failed, kTextFailed},
    {BoardOutcome::kCommOverflow, kResultCommOverflow, "comm_overflow", false, false,
     kResultCommOverflow, kResultCommOverflow, BannerState::Failed, kTextNotSupported},
    {BoardOutcome::kNotSupported, kResultNotSupported, "not_supported", false, false,
     kResultNotSupported, kResultNotSupported, BannerState::Failed, kTextNotSupported},
    {BoardOutcome::kWriteProtected, kResultWriteProtected, "write_protected", false, false,
     kResultWriteProtected, kResultWriteProtected, BannerState::Failed, kTextWriteProtected},
    {BoardOutcome::kNoIdentification, kResultNoIdentification, "no_identification", false, true,
     kResultNoIdentification, kResultNoIdentification, BannerState::Failed, kTextFailed},
    {BoardOutcome::kStationLost, kResultStationLost, "station_lost", false, false,
     kResultStationLost, kExitStationLost, BannerState::Failed, kTextBoardLost},
}};

}  // namespace

const OutcomeFacts& FactsOf(BoardOutcome outcome) {
    for (const OutcomeFacts& facts : kOutcomes)
        if (facts.outcome == outcome) return facts;
    return kOutcomes[static_cast<std::size_t>(BoardOutcome::kRequestFailed)];
}

std::span<const OutcomeFacts> AllOutcomes() {
    return kOutcomes;
}

BoardOutcome OutcomeOfWriteResult(int writeResult) {
    if (writeResult == kResultNone) return BoardOutcome::kWritten;
    for (const OutcomeFacts& facts : kOutcomes)
        if (facts.writeResult == writeResult && facts.outcome != BoardOutcome::kStationLost)
            return facts.outcome;
    // Any other code a write leaves is a failed request, as its banner says.
    return BoardOutcome::kRequestFailed;
}

std::optional<BoardOutcome> OutcomeOfCode(int code, bool written, std::string_view protocol) {
    if (code == kResultNone && !written && protocol == "HART") return BoardOutcome::kNoAnswer;
    for (const OutcomeFacts& facts : kOutcomes)
        if (facts.code == code) return facts.outcome;
    return std::nullopt;
}

}  // namespace velmora
