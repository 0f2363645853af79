// The operator's choice of how a MODBUS reply ends, in the window: a checkable
// entry below the three of the form's "编辑" menu, so that the form's fixed
// layout stays as it is. Checked means "length": a reply is complete at its
// last byte, once its length and CRC show it whole, instead of after 60 ms of
// silence; faster, and to be tried on a board type before production uses it.
#pragma once

#include <string>

class QAction;
class QMenu;

namespace velmora {

namespace modbus {
class CAsyncSerialPort;
}

// Adds the entry to menu, checked when the port's rule is "length". Choosing
// it sets the rule on the port, from its next request on, and saves it in
// config.ini at configPath. Returns the entry (owned by menu).
QAction* AddReplyEndChoice(QMenu& menu, modbus::CAsyncSerialPort& port,
                           const std::string& configPath);

}  // namespace velmora
