// The error object of the MODBUS serial port: either an operating-system error
// (the system's error code and the failing call) or one of the port's fixed messages.
//
// It is thrown only inside src/modbus/ and caught at the port's public
// operations (Connect, Close, Send and the reader loop); nothing throws it
// across the folder.
#pragma once

#include <cstddef>
#include <string>

#include "platform/SysError.h"

namespace velmora::modbus {

class CRuntimeException {
  public:
    // A system failure; error.code is the system's error code.
    explicit CRuntimeException(platform::SysError error) : error_(error) {}
    // A fixed message of the port; the error code is 0.
    explicit CRuntimeException(const char* message) : message_(message) {}

    // The system's error code, 0 for a fixed message.
    int ErrorCode() const { return error_.code; }
    // The system's error (code 0 for a fixed message).
    platform::SysError SystemError() const { return error_; }

    // The text of the error, cut to maxChars bytes: the system's text for a
    // non-zero code, otherwise the message. False when there is no text.
    bool GetErrorMessage(std::string& text, std::size_t maxChars = kMaxMessageChars) const;

    static constexpr std::size_t kMaxMessageChars = 4096;

  private:
    platform::SysError error_;
    const char* message_ = "";
};

}  // namespace velmora::modbus
