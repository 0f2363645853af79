/*
 * Fills a failed board's row from the station's setup instead of from the board itself, and passes
 * it to a recorder that is made on first need and finished by the destructor.
 */
#include "gang/LostBoard.h"

#include <utility>

#include "platform/ComPorts.h"
#include "records/RecordTime.h"
#include "write/BoardOutcome.h"
#include "write/WriteJob.h"

namespace velmora::gang {

records::BoardRecord LostBoardRecord(const StationSetup& setup, std::int64_t startedAtMs,
                                     std::int64_t durationMs) {
    records::BoardRecord row;
    row.writtenAt = records::UtcTimestamp(startedAtMs);
    // A protocol other than HART is recorded as MODBUS. HART rows carry 1200 baud and address 0,
    // whatever the setup holds.
    const bool hart = setup.protocol == kProtocolHart;
    row.protocol = ProtocolName(hart ? kProtocolHart : kProtocolModbus);
    row.comName = "COM" + std::to_string(setup.comNumber);
    row.devicePath = platform::ComDevicePath(setup.comNumber);
    row.baud = hart ? 1200 : setup.baud;
    row.address = hart ? 0 : setup.address;
    row.displaySwitch = setup.displaySwitch;
    if (setup.displaySwitch == kDisplaySwitchOn) {
        row.logoPath = setup.logoPath;
        if (!setup.logoSha256.empty()) row.logoSha256 = setup.logoSha256;
    }
    // The job's hash decides: a name without one is left out of the row.
    if (!setup.jobSha256.empty()) {
        row.jobName = setup.jobName;
        row.jobSha256 = setup.jobSha256;
    }
    const OutcomeFacts& lost = FactsOf(BoardOutcome::kStationLost);
    row.result = lost.code;
    row.banner = lost.bannerText;
    row.durationMs = durationMs;
    return row;
}

LostBoardRecorder::LostBoardRecorder(std::optional<records::RecorderSettings> settings)
    : settings_(std::move(settings)) {}

LostBoardRecorder::~LostBoardRecorder() {
    // No recorder means no board was submitted, so there is nothing to finish.
    if (recorder_) recorder_->Finish();
}

void LostBoardRecorder::Record(records::BoardRecord row) {
    if (!settings_) return;
    if (!recorder_) recorder_ = std::make_unique<records::Recorder>(*settings_);
    recorder_->Submit(std::move(row));
}

}  // namespace velmora::gang
