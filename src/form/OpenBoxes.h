// The modal boxes and pop-ups that are up when the window is asked to close.
// A close request (the window's own or a termination signal) must not wait
// for someone to read them.
#pragma once

namespace velmora {

// Closes every modal dialog and pop-up menu of the application as the
// operator's acknowledgement: a message box or the failure prompt as with
// "确定", the file dialog and "转换图片" as cancelled (no file is chosen or
// written), a menu as left.
// The code that opened each one then goes on as after the operator's answer.
// User-interface thread only.
void AcknowledgeOpenBoxes();

}  // namespace velmora
