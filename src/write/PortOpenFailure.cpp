/*
 * Turns a failed attempt to open a COM port into a reason, and words it in English for the console
 * and through text::Tr for the form. DiagnosePortOpen fills the PortOpenFailure from the device
 * path, its permissions and the error; ReportPortOpenFailure passes it to the observers and then
 * shows the box. Text and NoticeText branch over the same reasons, so a new Reason needs a case in
 * both.
 */
#include "write/PortOpenFailure.h"

#include "platform/ComPorts.h"
#include "platform/DeviceAccess.h"
#include "text/Tr.h"
#include "write/FormState.h"

namespace velmora {

namespace {

// $USER stays literal, for the operator's shell to fill in.
std::string JoinCommand(const std::string& group) {
    return "sudo adduser $USER " + group;
}

}  // namespace

std::string PortOpenFailure::Text() const {
    std::string port = "COM" + std::to_string(comNumber);
    // Without a path there is no device to describe, so reason is not consulted.
    if (devicePath.empty()) return port + ": no such port";
    port += " (" + devicePath + "): ";
    switch (reason) {
        case Reason::kNoDevice:
            return port + "no such device";
        case Reason::kNoPermission:
            return port + "permission denied. The device belongs to the group " + group +
                   "; to use it, join that group: " + JoinCommand(group) +
                   " (then log out and in again).";
        case Reason::kBusy:
            return port + "busy, held by another program";
        case Reason::kOther:
            break;
    }
    // kOther leaves the switch and ends up here.
    return port + systemText;
}

std::string PortOpenFailure::NoticeText() const {
    const std::string number = std::to_string(comNumber);
    if (devicePath.empty()) return text::TrArgs("无法打开 COM%1：没有这个串口", {number});
    const std::string port = text::TrArgs("无法打开 COM%1（%2）：", {number, devicePath});
    switch (reason) {
        case Reason::kNoDevice:
            return port + text::Tr("设备不存在");
        case Reason::kNoPermission:
            return port + text::TrArgs("没有权限，请加入 %1 组（%2，然后重新登录）",
                                       {group, JoinCommand(group)});
        case Reason::kBusy:
            return port + text::Tr("被其他程序占用");
        case Reason::kOther:
            break;
    }
    return port + systemText;
}

PortOpenFailure DiagnosePortOpen(int comNumber, const platform::SysError& error) {
    PortOpenFailure failure;
    failure.comNumber = comNumber;
    failure.devicePath = platform::ComDevicePath(comNumber);
    if (failure.devicePath.empty()) {
        failure.reason = PortOpenFailure::Reason::kNoDevice;
        return failure;
    }
    const platform::DeviceAccess access = platform::CheckDeviceAccess(failure.devicePath);
    // Permissions come before the error's cause, so a denied device is reported with the group to
    // join whatever the attempt returned.
    if (access.denied) {
        failure.reason = PortOpenFailure::Reason::kNoPermission;
        failure.group = access.group;
    } else if (error.Is(platform::Cause::kBusy)) {
        failure.reason = PortOpenFailure::Reason::kBusy;
    } else if (error.Is(platform::Cause::kNotFound)) {
        failure.reason = PortOpenFailure::Reason::kNoDevice;
    } else {
        // An attempt can fail with no system error set; the fixed words keep the message from
        // ending at its colon.
        failure.systemText = error.ok() ? "cannot be opened" : error.Text();
    }
    return failure;
}

void ReportPortOpenFailure(FormState& form, int comNumber, const platform::SysError& error,
                           const char* boxText) {
    const PortOpenFailure failure = DiagnosePortOpen(comNumber, error);
    // The pointer is to a local, so an observer that needs the failure later must copy it.
    form.observers.PortOpened(&failure);
    form.ui.MessageBox(BoxKind::Form, boxText);
}

}  // namespace velmora
