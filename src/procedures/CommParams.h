// The communication parameters of the main form: the protocol, baud, COM and
// display-switch boxes and the address edit; their start-up and their
// handlers, which keep the write job and reopen the port of the protocol in
// force.
#pragma once

#include "write/FormState.h"

namespace velmora {

void FillProtocolList(FormState& form);
void FillBaudList(FormState& form);
void FillDisplaySwitchList(FormState& form);
// The display switch box's entry for value (0 OFF, 1 ON), in Chinese.
const char* DisplaySwitchText(int value);
void ApplySavedProtocol(FormState& form);
void ShowDefaultAddress(FormState& form);
void SelectDisplaySwitchOn(FormState& form);
void SelectDefaultBaud(FormState& form);

// Opens (or reopens) the port of the protocol in force from the COM and baud
// boxes, as a COM or baud change does. True when the port is open.
bool OpenPortInForce(FormState& form);

// Lists the serial ports in the COM box (probing COM1..COM256).
void EnumerateComPorts(FormState& form);
// Lists them again, as the COM box opens: a port plugged in since start-up
// appears, one gone goes. The selected entry stays, selected, and the port it
// may hold open is not probed. No handler runs and no port is reopened.
void RefreshComPorts(FormState& form);
// The start-up worker's body: lists the ports, then opens the saved one.
int PortStartupWorker(FormState& form);

void OnCbnSelchangeProtocol(FormState& form);
void OnCbnSelchangeBaudRate(FormState& form);
void OnCbnSelchangeComPort(FormState& form);
void OnCbnSelchangeDisplaySwitch(FormState& form);
void OnEnKillfocusAddress(FormState& form);

}  // namespace velmora
