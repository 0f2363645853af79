// Why a serial port could not be opened, and the device it names: the
// message boxes of the procedures say only that it could not be; this says
// why, for the console and for the form's notice line.
#pragma once

#include <string>

#include "platform/SysError.h"

namespace velmora {

struct PortOpenFailure {
    enum class Reason {
        kNoDevice,      // nothing at the device path (an adapter not plugged in)
        kNoPermission,  // the device's permissions keep this user out
        kBusy,          // another program holds the device
        kOther,         // anything else: the system's own words
    };

    int comNumber = 0;
    std::string devicePath;  // empty when the COM number names no device
    Reason reason = Reason::kOther;
    std::string group;       // kNoPermission: the group that owns the device
    std::string systemText;  // kOther: the system's text of the error

    // For the console: "COM3 (/dev/ttyUSB0): no such device";
    // kNoPermission: "... permission denied ... sudo adduser $USER dialout ...".
    std::string Text() const;
    // For the form's notice line: "无法打开 COM3（/dev/ttyUSB0）：设备不存在".
    std::string NoticeText() const;
};

struct FormState;

// The reason COM number comNumber could not be opened, from the error of the
// attempt and the device's permissions.
PortOpenFailure DiagnosePortOpen(int comNumber, const platform::SysError& error);

// Tells the operator that COM number comNumber could not be opened: why
// (RunObserver::PortOpened), then the form box with the protocol's text.
void ReportPortOpenFailure(FormState& form, int comNumber, const platform::SysError& error,
                           const char* boxText);

}  // namespace velmora
