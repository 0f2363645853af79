#include "procedures/BoardWriteRecord.h"

#include <atomic>
#include <cstdio>
#include <utility>

#include "hart/HartFrame.h"
#include "hart/tagHartComm.h"
#include "modbus/CAsyncSerialPort.h"
#include "platform/Clock.h"
#include "platform/ComPorts.h"
#include "records/RecordTime.h"
#include "records/Recorder.h"
#include "records/Sha256.h"
#include "write/WriteControl.h"

namespace velmora {

namespace {

std::atomic<records::Recorder*> g_recorder{nullptr};
std::atomic<BoardEndListener*> g_boardEndListener{nullptr};

std::string Hex(std::span<const std::uint8_t> bytes) {
    std::string hex;
    char two[3];
    for (std::uint8_t b : bytes) {
        std::snprintf(two, sizeof two, "%02X", b);
        hex += two;
    }
    return hex;
}

// The line and the board as the MODBUS procedures saw them.
void DescribeModbus(const FormState& form, records::BoardRecord& row) {
    const int n = form.modbusPort.PortNumber();
    row.protocol = "MODBUS";
    row.comName = "COM" + std::to_string(n);
    row.devicePath = platform::ComDevicePath(n);
    row.baud = form.modbusPort.lineSettings.baud;
    row.address = form.job.address;
    row.replyEnd = modbus::NameOf(form.modbusPort.ReplyEndInForce());
    // Every MODBUS write identifies the board first; 9 means it did not answer.
    if (row.result != kResultNoIdentification) row.boardType = form.modbus.boardType;
}

// The line and the board as the HART procedures saw them.
void DescribeHart(const FormState& form, records::BoardRecord& row) {
    const hart::tagHartComm& port = form.hartPort;
    const std::string name = port.Name();
    row.protocol = "HART";
    row.comName = name;
    row.devicePath = hart::DevicePathForPortName(name);
    row.baud = port.Baud();
    row.address = port.PollingAddress();
    // The one failure that leaves the result at 0 is a board that did not
    // answer command 0: then there is no identity of this board.
    const bool answered = !(row.result == kResultNone && !row.written);
    if (answered) {
        // As the long frames carried it, the master and burst bits cleared.
        row.hartUniqueAddress = Hex(hart::UniqueAddressAsSent(port.GetUniqueAddress()));
        row.hartRevision = port.IdentityRevision();
    }
}

}  // namespace

void AttachRecorder(records::Recorder* recorder) {
    g_recorder.store(recorder);
}

void AttachBoardEndListener(BoardEndListener* listener) {
    g_boardEndListener.store(listener);
}

BoardWriteRecord::BoardWriteRecord(FormState& form)
    : form_(form),
      startedAtMs_(records::UtcNowMs()),
      startNs_(platform::MonotonicNs()),
      countBefore_(form.successCount) {}

void BoardWriteRecord::StopClock() {
    if (endNs_ < 0) endNs_ = platform::MonotonicNs();
}

BoardWriteRecord::~BoardWriteRecord() {
    records::Recorder* recorder = g_recorder.load();
    BoardEndListener* listener = g_boardEndListener.load();
    if (recorder == nullptr && listener == nullptr) return;
    StopClock();
    records::BoardRecord row;
    row.writtenAt = records::UtcTimestamp(startedAtMs_);
    row.result = WriteResult.load();
    row.banner = form_.bannerText;
    row.written = form_.banner == BannerState::Succeeded;
    row.counted = form_.successCount != countBefore_;
    row.durationMs = (endNs_ - startNs_) / 1'000'000;
    row.displaySwitch = form_.job.displaySwitch;
    if (form_.job.WritesPicture()) {
        row.logoPath = form_.job.logoPath;
        row.logoSha256 = records::Sha256Hex(form_.job.logo);
    }
    if (form_.job.protocol == kProtocolHart)
        DescribeHart(form_, row);
    else
        DescribeModbus(form_, row);
    if (listener != nullptr) listener->BoardEnded(row);
    if (recorder != nullptr) recorder->Submit(std::move(row));
}

}  // namespace velmora
