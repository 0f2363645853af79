/*
 * Brackets one board's write with an object's lifetime and turns it into a row for the observers.
 * The constructor takes the clocks and the success count; the destructor compares them with the
 * state at the end, fills the row from the form and hands it on. Job, port and WriteResult are
 * read only then, so they must still hold this board's values when the record goes out of scope.
 * ReportBoardOutcome shows the outcome first and then stores it in the record.
 */
#include "procedures/BoardWriteRecord.h"

#include <cstdio>
#include <utility>

#include "hart/HartFrame.h"
#include "hart/tagHartComm.h"
#include "modbus/CAsyncSerialPort.h"
#include "platform/Clock.h"
#include "platform/ComPorts.h"
#include "records/Hex.h"
#include "records/RecordTime.h"
#include "records/Sha256.h"
#include "write/StatusPanel.h"
#include "write/WriteControl.h"

namespace velmora {

namespace {

// The line and the board as the MODBUS procedures saw them.
void DescribeModbus(const FormState& form, BoardOutcome outcome, records::BoardRecord& row) {
    const int n = form.modbusPort.PortNumber();
    row.protocol = ProtocolName(kProtocolModbus);
    row.comName = "COM" + std::to_string(n);
    row.devicePath = platform::ComDevicePath(n);
    row.baud = form.modbusPort.lineSettings.baud;
    row.address = form.job.address;
    row.replyEnd = modbus::NameOf(form.modbusPort.ReplyEndInForce());
    // Every MODBUS write identifies the board first.
    if (outcome != BoardOutcome::kNoIdentification) row.boardType = form.modbus.boardType;
}

// The line and the board as the HART procedures saw them.
void DescribeHart(const FormState& form, BoardOutcome outcome, records::BoardRecord& row) {
    const hart::tagHartComm& port = form.hartPort;
    const std::string name = port.Name();
    row.protocol = ProtocolName(kProtocolHart);
    row.comName = name;
    row.devicePath = hart::DevicePathForPortName(name);
    row.baud = port.Baud();
    row.address = port.PollingAddress();
    // A board that did not answer command 0 has no identity.
    if (outcome != BoardOutcome::kNoAnswer) {
        // As the long frames carried it, the master and burst bits cleared.
        row.hartUniqueAddress = records::HexOf(hart::UniqueAddressAsSent(port.GetUniqueAddress()),
                                               records::HexCase::kUpper);
        row.hartRevision = port.IdentityRevision();
    }
}

}  // namespace

// Wall time serves the row's timestamp; the duration comes from the monotonic clock, which a
// change of the system time does not disturb.
BoardWriteRecord::BoardWriteRecord(FormState& form)
    : form_(form),
      startedAtMs_(records::UtcNowMs()),
      startNs_(platform::MonotonicNs()),
      countBefore_(form.successCount) {}

void BoardWriteRecord::StopClock() {
    // The first call wins, so the destructor's own call leaves a stop made before a prompt as it
    // was.
    if (endNs_ < 0) endNs_ = platform::MonotonicNs();
}

BoardWriteRecord::~BoardWriteRecord() {
    StopClock();
    BoardEnd end;
    // A write left without End still yields a row, its outcome taken from WriteResult.
    end.outcome = outcome_.value_or(OutcomeOfWriteResult(WriteResult.load()));
    const OutcomeFacts& facts = FactsOf(end.outcome);
    records::BoardRecord& row = end.row;
    row.writtenAt = records::UtcTimestamp(startedAtMs_);
    row.result = facts.code;
    row.banner = form_.bannerText;
    row.written = facts.written;
    row.counted = form_.successCount != countBefore_;
    // Whole milliseconds, the rest dropped: 1,999,999 ns gives 1.
    row.durationMs = (endNs_ - startNs_) / 1'000'000;
    row.displaySwitch = form_.job.displaySwitch;
    if (form_.job.WritesPicture()) {
        row.logoPath = form_.job.logoPath;
        row.logoSha256 = records::Sha256Hex(form_.job.logo);
    }
    if (!form_.job.jobSha256.empty()) {
        row.jobName = form_.job.jobName;
        row.jobSha256 = form_.job.jobSha256;
    }
    if (form_.job.protocol == kProtocolHart)
        DescribeHart(form_, end.outcome, row);
    else
        DescribeModbus(form_, end.outcome, row);
    form_.observers.BoardEnded(end);
}

BoardOutcome ReportBoardOutcome(FormState& form, BoardWriteRecord& record, bool automaticRun) {
    const BoardOutcome outcome = OutcomeOfWriteResult(WriteResult.load());
    // The last argument asks for the note that the run has stopped, so it is false for a single
    // write and for a run that keeps going.
    ShowOutcome(form, kSlot, outcome, automaticRun && !form.keepGoing);
    form.ui.SetEnabled(kStopButton, automaticRun);
    record.End(outcome);
    return outcome;
}

}  // namespace velmora
