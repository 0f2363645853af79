/*
 * Takes a display board through opening, identification, logo blocks and display switch, for one
 * single write or in a loop over many boards. The identification leaves the board's register
 * addresses in form.modbus, where the block and switch writes pick them up, so it has to come
 * first for each board. A failing step returns false and leaves its reason in WriteResult, which
 * is cleared before each board. The loop adds the search for a board, the recovery of a lost port
 * and the wait for removal.
 */
#include "procedures/ModbusLogoWrite.h"

#include <array>
#include <cstdint>
#include <string>

#include "modbus/CAsyncSerialPort.h"
#include "modbus/ModbusReplyScan.h"
#include "modbus/ModbusRequest.h"
#include "modbus/ModbusResult.h"
#include "modbus/ModbusTransaction.h"
#include "platform/Clock.h"
#include "procedures/BoardWriteRecord.h"
#include "procedures/PortRecovery.h"
#include "settings/ConfigFile.h"
#include "settings/ConfigKeys.h"
#include "settings/LeadingInt.h"
#include "text/Tr.h"
#include "write/ComName.h"
#include "write/LineDefaults.h"
#include "write/PortOpenFailure.h"
#include "write/StatusPanel.h"
#include "write/WriteControl.h"

namespace velmora {

using modbus::CAsyncSerialPort;
using modbus::kExceptionFunctionBit;
using modbus::kExceptionIllegalDataAddress;
using modbus::kReadHoldingRegisters;
using modbus::kReadInputRegisters;
using modbus::ReadRegisters;
using modbus::WriteRegisters;

namespace {

constexpr const char* kModbusTextOpenFailed = N_("错误: 打开串口失败!");

constexpr std::uint16_t kPresenceRegister = 0x0000;
constexpr std::uint16_t kIdentRegister = 0x8000;
constexpr std::uint16_t kBoardType970 = 970;

constexpr int kWriteWaitTimeoutMs = 200;
// The reply wait follows the phase: 1500 ms after an opening, 200 ms while the loop probes or
// waits for a removal, so that a stop is noticed soon, and 1000 ms while a board is written.
constexpr int kOpenResponseTimeoutMs = 1500;
constexpr int kProbeResponseTimeoutMs = 200;
constexpr int kBoardResponseTimeoutMs = 1000;

constexpr int kModbusPauseAfterBlocksMs = 50;
constexpr int kModbusPauseAfterSwitchMs = 30;
constexpr int kPauseAfterEmptyProbeMs = 100;

CAsyncSerialPort& Port(FormState& form) {
    return form.modbusPort;
}

// The COM number the failure prompt shows: the selected entry's data, low 8 bits.
int SelectedComNumber(FormState& form) {
    return form.ui.ComboSelectedData(kComBox).value_or(0) & 0xFF;
}

// After a failed block or switch request: an exception reply "illegal data
// address" at the start of the last chunk means the board does not support it.
void ClassifyModbusFailure(FormState& form) {
    // Zero-filled, so a reply cut short cannot pass for an exception. Received bytes 01 90 02 mean
    // "not supported": 90 has the exception bit set, and 02 is the illegal data address.
    std::array<std::uint8_t, 3> chunk{};
    const std::uint32_t count = Port(form).CopyReceived(chunk.data(), chunk.size());
    const bool notSupported = count != 0 && (chunk[1] & kExceptionFunctionBit) != 0 &&
                              chunk[2] == kExceptionIllegalDataAddress;
    WriteResult.store(notSupported ? kResultNotSupported : kResultRequestFailed);
}

// The presence probe's transaction result (0: a board answered).
int ProbeBoard(FormState& form) {
    // The reply lands in the same buffer as the identification, so a probe overwrites those bytes;
    // the board type and registers taken from them stay.
    return ReadRegisters(Port(form), form.job.address, kReadHoldingRegisters, kPresenceRegister, 2,
                         form.modbus.identReply.data(), form.modbus.identLength);
}

bool ProbePresence(FormState& form) {
    return ProbeBoard(form) == 0;
}

// The same port at the same rate again, once its device is back.
bool ReopenModbusPort(FormState& form) {
    CAsyncSerialPort& port = Port(form);
    // The rate is the one stored at the last successful opening, not the one now selected in the
    // form.
    return OpenModbusPort(form, port.lineSettings.baud, port.PortNumber());
}

}  // namespace

// Used for first openings and for reopenings alike, so a recovered port starts again with these
// timeouts. True means connected with DTR raised.
bool OpenModbusPort(FormState& form, int baud, int portNumber) {
    CAsyncSerialPort& port = Port(form);
    port.interByteTimeout = modbus::kModbusInterByteTimeoutMs;
    port.writeWaitTimeout = kWriteWaitTimeoutMs;
    port.responseTimeout = kOpenResponseTimeoutMs;
    // A reader that cannot be started is told to the operator in an
    // application box, as the port's other failures reach the form.
    port.SetMessageBoxHook(
        [&form](const std::string& text) { form.ui.MessageBox(BoxKind::Application, text); });
    if (!port.Connect(portNumber, baud)) return false;
    if (!port.RaiseDtr()) {
        // Not left connected behind a closed port: the device would stay held.
        port.Close();
        return false;
    }
    port.lineSettings = port.LineSettingsInForce();
    // A refused RS-485 mode does not fail the opening: the operator gets a notice and the port
    // stays usable.
    if (const std::string refused = port.TakeKeyingRefusal(); !refused.empty()) {
        form.ui.Notice(text::TrArgs("COM%1 的驱动不支持 RS-485 模式（%2），RTS 由本程序控制",
                                    {std::to_string(portNumber), refused}));
    }
    return true;
}

// The saved port is opened only if the port list offers it, at the protocol's default rate, since
// config.ini is asked for the port alone.
void OpenModbusFromSettings(FormState& form) {
    const int n = LeadingInt(ReadConfigValue(kSectionComm, kKeyPort, form.configPath));
    if (!form.ui.ComboSelectByData(kComBox, n)) {
        form.job.portOpen = 0;
        return;
    }
    if (n >= 1 && n <= 255) {
        if (OpenModbusPort(form, DefaultsOf(kProtocolModbus).baud, n)) {
            form.observers.PortOpened(nullptr);
            form.job.portOpen = 1;
        } else {
            ReportPortOpenFailure(form, n, Port(form).OpenError(), kModbusTextOpenFailed);
            form.job.portOpen = 0;
        }
    }
}

bool OpenModbusFromControls(FormState& form) {
    form.job.portText = form.ui.Text(kComBox);
    form.job.baudText = form.ui.Text(kBaudBox);
    // Cleared first, so that both early returns leave the port marked as not open.
    form.job.portOpen = 0;
    const int baud = form.ui.ComboSelectedData(kBaudBox).value_or(0);
    const int n = ComNumberOf(form.job.portText);
    // No usable COM number is not a failure: the answer is true with portOpen at 0, so a caller
    // has to look at portOpen to know whether a port is open.
    if (n < 1 || n > 255) return true;
    if (!OpenModbusPort(form, baud, n)) {
        ReportPortOpenFailure(form, n, Port(form).OpenError(), kModbusTextOpenFailed);
        return false;
    }
    form.observers.PortOpened(nullptr);
    form.job.portOpen = 1;
    return true;
}

// On a failed read the board type and registers keep the values of the board before, so a caller
// must not go on to write with them.
bool IdentifyBoard(FormState& form) {
    ModbusIdentity& ident = form.modbus;
    if (ReadRegisters(Port(form), form.job.address, kReadInputRegisters, kIdentRegister, 8,
                      ident.identReply.data(), ident.identLength) != 0)
        return false;
    // High byte first: 03 CA gives 0x03CA, which is 970. Any other type takes the second pair of
    // registers.
    ident.boardType = static_cast<std::uint16_t>(ident.identReply[2] << 8 | ident.identReply[3]);
    if (ident.boardType == kBoardType970) {
        ident.switchRegister = 0x0141;
        ident.logoRegister = 0x0416;
    } else {
        ident.switchRegister = 0x105B;
        ident.logoRegister = 0x401B;
    }
    return true;
}

// Stops at the first block that fails, so a board can be left with part of the picture. The
// success is counted once, after the last block.
bool WriteLogoBlocks(FormState& form) {
    if (!IdentifyBoard(form)) {
        WriteResult.store(kResultNoIdentification);
        return false;
    }
    // Each block: its offset in the picture (high byte first), then its bytes.
    std::array<std::uint8_t, 2 + kLogoBlockBytes> payload{};
    for (int k = 0; k < kLogoBlocks; ++k) {
        StepProgress(form);
        // Each block goes to the same register; only the offset in the payload tells the board
        // where it belongs. An offset of 512 would travel as 02 00.
        const int offset = k * static_cast<int>(kLogoBlockBytes);
        payload[0] = static_cast<std::uint8_t>(offset >> 8);
        payload[1] = static_cast<std::uint8_t>(offset & 0xFF);
        // The copy checks no bounds: the logo must hold all kLogoBlocks blocks in full.
        std::copy_n(form.job.logo.begin() + offset, kLogoBlockBytes, payload.begin() + 2);
        if (WriteRegisters(Port(form), form.job.address, form.modbus.logoRegister, payload.data(),
                           payload.size()) != 0) {
            ClassifyModbusFailure(form);
            platform::SleepMs(kModbusPauseAfterBlocksMs);
            return false;
        }
    }
    CountSuccess(form);
    platform::SleepMs(kModbusPauseAfterBlocksMs);
    return true;
}

// Without identifyFirst, the switch register must already come from this board's identification,
// as it does after WriteLogoBlocks.
bool WriteDisplaySwitch(FormState& form, int value, bool countSuccess, bool identifyFirst) {
    if (identifyFirst) {
        if (!IdentifyBoard(form)) {
            WriteResult.store(kResultNoIdentification);
            return false;
        }
        StepProgress(form);
    }
    const std::uint8_t payload[2] = {0x00, static_cast<std::uint8_t>(value)};
    const bool ok =
        WriteRegisters(Port(form), form.job.address, form.modbus.switchRegister, payload, 2) == 0;
    // Looks at the bytes received for this request, so it has to run before the port is used
    // again.
    if (!ok) ClassifyModbusFailure(form);
    StepProgress(form);
    if (ok && countSuccess) CountSuccess(form);
    platform::SleepMs(kModbusPauseAfterSwitchMs);
    ResetProgress(form);
    return ok;
}

BoardOutcome ModbusSingleWrite(FormState& form) {
    const int portNumber = SelectedComNumber(form);
    const int protocol = form.job.protocol;
    BoardWriteRecord record(form);
    ShowWriting(form, kSlot, kTextWriting);
    WriteResult.store(kResultNone);
    bool ok = true;
    if (form.job.WritesPicture()) ok = WriteLogoBlocks(form);
    if (ok) {
        // After a picture the board is already identified and counted, hence false for both; a
        // switch-only write must do both here.
        ok = form.job.WritesPicture()
                 ? WriteDisplaySwitch(form, 1, false, false)
                 : WriteDisplaySwitch(form, form.job.displaySwitch, true, true);
    }
    if (!ok) {
        // Stopped before the prompt, so that the time spent there stays out of the measured write.
        record.StopClock();
        form.ui.ShowFailurePrompt(protocol, portNumber, false);
    }
    return ReportBoardOutcome(form, record, false);
}

// Each round probes for a board, writes it, reports it and waits until it is gone. The run ends
// when RunFlag is cleared, or after an outcome that ends runs while keepGoing is off.
void ModbusAutoLoop(FormState& form) {
    CAsyncSerialPort& port = Port(form);
    // RunFlag was set by the command that started the run, before "停止" could
    // be pressed: a stop that comes before the loop runs is not lost.
    SetProgressRange(form, form.job.ProgressMaximum());
    ShowIdle(form, kSlot, kTextInsertBoard);
    bool endsRun = false;
    while (RunFlag.load() != 0) {
        // Set anew in each round, because a reopened port comes back with the longer opening
        // timeout.
        port.responseTimeout = kProbeResponseTimeoutMs;
        const int probe = ProbeBoard(form);
        // A lost device is told apart from an empty bench. After the wait, the loop condition ends
        // a stopped run, and a recovered port is probed afresh.
        if (probe == modbus::kModbusDeviceGone) {
            AwaitPortBack(form, "COM" + std::to_string(port.PortNumber()),
                          [&form] { return ReopenModbusPort(form); });
            continue;
        }
        if (probe != 0) {
            ShowIdle(form, kSlot, kTextInsertBoard);
            platform::SleepMs(kPauseAfterEmptyProbeMs);
            continue;
        }
        port.responseTimeout = kBoardResponseTimeoutMs;
        form.ui.SetEnabled(kStopButton, false);
        WriteResult.store(kResultNone);
        {
            // Held until the outcome is reported, and released before the wait for removal, which
            // may last long.
            std::lock_guard lock(form.job.writeLock);
            BoardWriteRecord record(form);
            ShowWriting(form, kSlot, kTextWriting);
            form.ui.SetWaitCursor(true);
            if (form.job.WritesPicture()) WriteLogoBlocks(form);
            // Still clear means that no block failed; after a failure the switch is left alone.
            if (WriteResult.load() == kResultNone) {
                if (form.job.WritesPicture())
                    WriteDisplaySwitch(form, 1, false, false);
                else
                    WriteDisplaySwitch(form, form.job.displaySwitch, true, true);
            }
            endsRun = FactsOf(ReportBoardOutcome(form, record, true)).endsRun;
            form.ui.SetWaitCursor(false);
        }
        port.responseTimeout = kProbeResponseTimeoutMs;
        // The bar goes back with the result shown: a board that failed early
        // leaves no part of a write standing while it waits for its removal.
        ResetProgress(form);
        if (endsRun && form.keepGoing) {
            // The failed board stays red until it is taken away; it is never
            // written again unless it is put back.
            form.ui.ShowFailurePrompt(form.job.protocol, port.PortNumber(), true);
            form.observers.AwaitingRemoval();
            // Cleared so that the run goes on into the wait below.
            endsRun = false;
        }
        // Without this wait the same board would answer the next probe and be written twice. A
        // lost device ends the wait too, and the next round's probe then deals with it.
        if (!endsRun) {
            // Wait for the board to be taken away.
            while (RunFlag.load() != 0 && ProbePresence(form)) {
            }
        }
        if (endsRun) break;
    }
    // endsRun is true here only when a board's outcome ended the run, false after a stop.
    FinishAutomaticWorker(form, endsRun);
}

bool ModbusPortReady(FormState& form) {
    CAsyncSerialPort& port = Port(form);
    if (port.IsOpen() && !port.DeviceGone()) return true;
    // Taken from the port itself, so a changed selection in the form does not redirect the
    // reopening.
    const int n = port.PortNumber();
    return ReopenLostPort(form, n, "COM" + std::to_string(n),
                          [&form] { return ReopenModbusPort(form); });
}

}  // namespace velmora
