/*
 * Keeps the form's communication boxes, the write job and the open port in step. At start-up the
 * lists are filled and the saved protocol and port are taken from the settings; afterwards the
 * handlers carry a selection into the job, and those for protocol, baud and COM also reopen the
 * port from what the boxes show. form.job.protocol decides which port is opened, while
 * form.previousProtocol remembers which one a protocol change has to close, so both must be up to
 * date before a handler runs.
 */
#include "procedures/CommParams.h"

#include <optional>
#include <string>
#include <vector>

#include "hart/CMySerialPort.h"
#include "hart/tagHartComm.h"
#include "modbus/CAsyncSerialPort.h"
#include "platform/Clock.h"
#include "platform/ComPorts.h"
#include "procedures/HartLogoWrite.h"
#include "procedures/ModbusLogoWrite.h"
#include "procedures/SaveSetting.h"
#include "settings/ConfigFile.h"
#include "settings/ConfigKeys.h"
#include "settings/LeadingInt.h"
#include "text/Tr.h"
#include "write/ComName.h"
#include "write/LineDefaults.h"
#include "write/StatusPanel.h"

namespace velmora {

// The HART line has one speed, which the form's HART defaults show.
static_assert(DefaultsOf(kProtocolHart).baud == hart::CMySerialPort::kHartBaud);

bool OpenPortInForce(FormState& form) {
    switch (form.job.protocol) {
        case kProtocolHart:
            OpenHartFromControls(form);
            break;
        case kProtocolProfibusPa:
            // No port is used: what the last one's failure said is over.
            form.observers.PortOpened(nullptr);
            break;
        default:
            OpenModbusFromControls(form);
            break;
    }
    // The HART open routine leaves its result in portOpen, so the flag is read here instead of a
    // return value. PROFIBUS PA opens nothing and leaves the flag as it was.
    return form.job.portOpen.load() == 1;
}

void FillProtocolList(FormState& form) {
    form.ui.ComboClear(kProtocolBox);
    form.ui.ComboAdd(kProtocolBox, ProtocolName(kProtocolModbus), kProtocolModbus);
    form.ui.ComboAdd(kProtocolBox, ProtocolName(kProtocolHart), kProtocolHart);
}

void FillBaudList(FormState& form) {
    form.ui.ComboClear(kBaudBox);
    for (int baud : kModbusBaudRates)
        form.ui.ComboAdd(kBaudBox, std::to_string(baud), baud);
}

const char* DisplaySwitchText(int value) {
    return value == 0 ? N_("关闭(OFF)") : N_("打开(ON)");
}

void FillDisplaySwitchList(FormState& form) {
    form.ui.ComboClear(kDisplaySwitchBox);
    for (const int value : {0, 1})
        form.ui.ComboAdd(kDisplaySwitchBox, text::Tr(DisplaySwitchText(value)), value);
}

void ApplySavedProtocol(FormState& form) {
    const std::string text = ReadConfigValue(kSectionComm, kKeyProtocol, form.configPath);
    if (!text.empty()) {
        // Any number but those of HART and PROFIBUS PA takes the MODBUS branch below, yet the job
        // keeps the number as it was saved.
        const int kind = LeadingInt(text);
        form.ui.ComboSelectByData(kProtocolBox, kind);
        form.job.protocol = kind;
        if (kind == kProtocolHart) {
            form.ui.SetEnabled(kBaudBox, false);
            form.ui.SetEnabled(kAddressEdit, false);
            OpenHartFromSettings(form);
        } else if (kind == kProtocolProfibusPa) {
            form.ui.SetEnabled(kBaudBox, false);
            form.ui.SetEnabled(kAddressEdit, true);
        } else {
            form.ui.SetEnabled(kBaudBox, true);
            form.ui.SetEnabled(kAddressEdit, true);
            OpenModbusFromSettings(form);
        }
    } else {
        // With nothing saved, MODBUS is selected but no port is opened here.
        form.ui.ComboSelectByData(kProtocolBox, kProtocolModbus);
        form.job.protocol = kProtocolModbus;
    }
    // OnCbnSelchangeProtocol closes the port of this protocol, so it has to match what was set up
    // above.
    form.previousProtocol = form.job.protocol;
}

// Takes the default of the protocol in force, so form.job.protocol must be set before this call,
// as for SelectDefaultBaud.
void ShowDefaultAddress(FormState& form) {
    form.ui.SetText(kAddressEdit, std::to_string(DefaultsOf(form.job.protocol).address));
}

void SelectDisplaySwitchOn(FormState& form) {
    form.ui.ComboSelectByData(kDisplaySwitchBox, 1);
    form.job.displaySwitch = 1;
}

void SelectDefaultBaud(FormState& form) {
    form.ui.ComboSelectByData(kBaudBox, DefaultsOf(form.job.protocol).baud);
}

namespace {
void AddComEntries(FormState& form, const std::vector<int>& ports) {
    for (int n : ports) {
        const std::string name = "COM" + std::to_string(n);
        // The entry's data is the number its name carries.
        form.ui.ComboAdd(kComBox, name, LeadingInt(StripComLetters(name)));
    }
}
}  // namespace

void EnumerateComPorts(FormState& form) {
    AddComEntries(form, platform::ListComPorts());
}

void RefreshComPorts(FormState& form) {
    // Read before the box is cleared, which would lose it; 0 stands for no selection when the
    // ports are listed.
    const std::optional<int> selected = form.ui.ComboSelectedData(kComBox);
    const std::vector<int> ports = platform::ListComPorts(selected.value_or(0));
    form.ui.ComboClear(kComBox);
    AddComEntries(form, ports);
    if (selected) form.ui.ComboSelectByData(kComBox, *selected);
}

// The list comes first because opening from the settings selects the saved number in the COM box:
// with HART, a number that has no entry leaves the port closed.
int PortStartupWorker(FormState& form) {
    EnumerateComPorts(form);
    if (form.job.protocol == kProtocolHart) {
        OpenHartFromSettings(form);
    } else if (form.job.protocol != kProtocolProfibusPa) {
        OpenModbusFromSettings(form);
    }
    return 0;
}

void OnCbnSelchangeComPort(FormState& form) {
    const std::string digits = StripComLetters(form.ui.Text(kComBox));
    // Saved before the open, so the choice is kept even if the port can't be opened; a failed HART
    // open also clears the box's selection.
    SaveSetting(form, kSectionComm, kKeyPort, digits);
    OpenPortInForce(form);
}

void OnCbnSelchangeBaudRate(FormState& form) {
    OpenPortInForce(form);
}

void OnCbnSelchangeProtocol(FormState& form) {
    // The old protocol's port is closed before the new one opens, since both may name the same COM
    // port and a serial port can be held only once.
    if (form.previousProtocol == kProtocolHart) {
        form.hartPort.Close();
        platform::SleepMs(200);
    } else if (form.previousProtocol != kProtocolProfibusPa) {
        form.modbusPort.Close();
    }
    // What the banner and the bar showed belonged to the other protocol's port.
    ShowNoWrite(form, kSlot);

    // The choice goes by the text shown, which FillProtocolList took from the same ProtocolName;
    // anything other than the HART name counts as MODBUS.
    if (form.ui.Text(kProtocolBox) == ProtocolName(kProtocolHart)) {
        form.job.protocol = kProtocolHart;
        form.job.address = DefaultsOf(kProtocolHart).address;
        form.job.baudText = std::to_string(DefaultsOf(kProtocolHart).baud);
        form.ui.SetEnabled(kBaudBox, false);
        form.ui.SetEnabled(kAddressEdit, false);
        // The boxes are set before the port opens, because OpenHartFromControls reads the baud
        // text back from them into the job.
        form.ui.ComboSelectByData(kBaudBox, DefaultsOf(kProtocolHart).baud);
        form.ui.SetText(kAddressEdit, std::to_string(form.job.address));
        OpenHartFromControls(form);
    } else {
        form.job.protocol = kProtocolModbus;
        form.job.address = DefaultsOf(kProtocolModbus).address;
        form.job.baudText = std::to_string(DefaultsOf(kProtocolModbus).baud);
        form.ui.SetEnabled(kBaudBox, true);
        form.ui.SetEnabled(kAddressEdit, true);
        form.ui.ComboSelectByData(kBaudBox, DefaultsOf(kProtocolModbus).baud);
        form.ui.SetText(kAddressEdit, std::to_string(form.job.address));
        OpenModbusFromControls(form);
    }
    // Updated only now, since the code above needed the old value to close the right port. It is
    // set and saved whether or not the new port opened.
    form.previousProtocol = form.job.protocol;
    SaveSetting(form, kSectionComm, kKeyProtocol, std::to_string(form.job.protocol));
}

void OnCbnSelchangeDisplaySwitch(FormState& form) {
    // With nothing selected the job keeps its last value.
    if (const auto data = form.ui.ComboSelectedData(kDisplaySwitchBox))
        form.job.displaySwitch = *data & 0xFF;
}

void OnEnKillfocusAddress(FormState& form) {
    // Only the low byte is kept, so 300 becomes 44.
    form.job.address = static_cast<std::uint8_t>(LeadingInt(form.ui.Text(kAddressEdit)) & 0xFF);
}

}  // namespace velmora
