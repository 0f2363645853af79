#include "procedures/WriteCommands.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/ManualResetEvent.h"
#include "platform/Thread.h"
#include "procedures/HartLogoWrite.h"
#include "procedures/ModbusAddress.h"
#include "procedures/ModbusLogoWrite.h"
#include "procedures/PortRecovery.h"
#include "records/Sha256.h"
#include "text/Tr.h"
#include "write/LogoBitmap.h"
#include "write/StatusPanel.h"
#include "write/WriteControl.h"

namespace velmora {

namespace {

constexpr const char* kTextWriterRunning = N_("写入线程正在运行，请稍候... ...");
constexpr const char* kTextPortNotOpen = N_("错误: 串口未打开!");

// The two workers. The single-write worker is not recorded in
// WriteThreadHandle; both are joined before they are started again and before
// the form goes away.
platform::Thread& SingleWorker() {
    static platform::Thread thread;
    return thread;
}
platform::Thread& AutomaticWorker() {
    static platform::Thread thread;
    return thread;
}

std::string MissingFileText(const std::string& path) {
    return text::TrArgs("错误: 无法找到当前%1bmp图像文件!", {path});
}

bool FileExists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(std::filesystem::u8path(path), ec);
}

// A MODBUS write goes to the address the edit shows, and only to one that a
// single board answers to: anything else ("300", "abc", "0", the broadcast
// every board on the line would take) is refused before anything is sent.
// HART writes to polling address 0 and PROFIBUS PA writes nothing: their
// address is not looked at.
bool TakeAddress(FormState& form) {
    if (form.job.protocol == kProtocolHart || form.job.protocol == kProtocolProfibusPa) return true;
    const std::optional<std::uint8_t> address = ParseModbusAddress(form.ui.Text(kAddressEdit));
    if (!address) {
        form.ui.MessageBox(BoxKind::Form, kTextBadAddress);
        return false;
    }
    form.job.address = *address;
    return true;
}

// The port of the protocol in force can carry a single write: a device that
// went away since the port was opened and is back is reopened first.
bool PortReady(FormState& form) {
    switch (form.job.protocol) {
        case kProtocolHart:
            return HartPortReady(form);
        case kProtocolProfibusPa:
            return true;
        default:
            return ModbusPortReady(form);
    }
}

// Joins a worker, waiting with the pump: its last control updates may still
// be on their way to the user-interface thread.
void ReapWorker(FormState& form, platform::Thread& worker) {
    if (!worker.Started()) return;
    form.ui.PumpUntil(worker.FinishedEvent());
    worker.Join();
}

// Reads and checks the file the path edit names, for a write. When it is
// refused, the preview is taken away: the form shows no picture that a write
// would not send.
LogoFile CheckLogoForWrite(FormState& form, const std::string& path) {
    LogoFile file =
        form.jobLogoBmp.empty() ? ReadLogoFile(path) : CheckLogo(ReadBmp(form.jobLogoBmp));
    NoteLogoCheck(file.error);
    if (file.error != LogoError::kNone) form.ui.ShowLogoPreview(nullptr);
    return file;
}

// Takes the file the path edit names as the logo once more, right before a
// write: the write then sends exactly that file's picture, as the preview
// shows it, whatever happened since it was chosen (a refused choice, a path
// typed into the edit, a file changed on disk). A worker that still reads the
// job is let finish first.
void TakeLogoForWrite(FormState& form, const LogoFile& file, const std::string& path) {
    ReapWorker(form, SingleWorker());
    TakeLogo(file, path, form.job);
    form.ui.ShowLogoPreview(&file.picture);
}

// Shows a command's refusal in its box and gives its text back.
std::string Refuse(FormState& form, BoxKind box, const std::string& text) {
    form.ui.MessageBox(box, text);
    return text;
}

// The logo checks of a write command, in order: a path, a file there, a
// bitmap that passes the loader's checks, the logo the run requires. Each
// refusal is told in the command's box ("单次写入" a form box, "自动写入" an
// application box without the form box's last line) and given back; the
// file read is left in file.
std::string CheckLogoOfCommand(FormState& form, const std::string& path, BoxKind box,
                               std::optional<LogoFile>& file) {
    if (path.empty()) return Refuse(form, box, kTextChooseBitmap);
    if (form.jobLogoBmp.empty() && !FileExists(path))
        return Refuse(form, box, MissingFileText(path));
    file = CheckLogoForWrite(form, path);
    if (file->error != LogoError::kNone) {
        return Refuse(form, box,
                      box == BoxKind::Form ? LogoErrorText(file->error)
                                           : AutomaticRunLogoErrorText(file->error));
    }
    if (!IsRequiredLogo(form, LogoFrameOf(*file))) {
        form.ui.ShowLogoPreview(nullptr);
        return Refuse(form, box, kTextNotTheRequiredLogo);
    }
    return {};
}

}  // namespace

bool IsRequiredLogo(const FormState& form, const LogoFrame& frame) {
    return form.requiredLogoSha256.empty() || records::Sha256Hex(frame) == form.requiredLogoSha256;
}

int RunSingleWrite(FormState& form) {
    EnableControls(form, false);
    SetProgressRange(form, form.job.ProgressMaximum());
    switch (form.job.protocol) {
        case kProtocolHart:
            WriteLogoOnceHart(form);
            break;
        case kProtocolProfibusPa:
            break;
        default:
            ModbusSingleWrite(form);
            break;
    }
    ResetProgress(form);
    EnableControls(form, true);
    return 0;
}

std::string SingleWriteCommand(FormState& form) {
    if (WriteThreadHandle.load() != nullptr)
        return Refuse(form, BoxKind::Application, kTextWriterRunning);
    if (form.job.portOpen.load() == 0) return Refuse(form, BoxKind::Form, kTextPortNotOpen);
    const std::string path = form.ui.Text(kPathEdit);
    std::optional<LogoFile> file;
    if (form.job.WritesPicture()) {
        if (std::string refusal = CheckLogoOfCommand(form, path, BoxKind::Form, file);
            !refusal.empty())
            return refusal;
    }
    if (!TakeAddress(form)) return kTextBadAddress;
    // Last, as it may reopen the port: a refusal for another cause leaves
    // everything as it was.
    if (!PortReady(form)) return Refuse(form, BoxKind::Form, kTextPortLostRetry);
    if (file) TakeLogoForWrite(form, *file, path);
    for (ControlId id : kLegendControls)
        form.ui.SetVisible(id, false);

    form.ui.SetWaitCursor(true);
    ReapWorker(form, SingleWorker());
    SingleWorker().Start([&form] { RunSingleWrite(form); });
    form.ui.SetWaitCursor(false);
    return {};
}

std::string AutoWriteCommand(FormState& form) {
    if (WriteThreadHandle.load() != nullptr)
        return Refuse(form, BoxKind::Application, kTextWriterRunning);
    if (!form.ui.ComboSelectedData(kComBox).has_value())
        return Refuse(form, BoxKind::Application, kTextChoosePort);
    const std::string path = form.ui.Text(kPathEdit);
    std::optional<LogoFile> file;
    if (form.job.WritesPicture()) {
        if (std::string refusal = CheckLogoOfCommand(form, path, BoxKind::Application, file);
            !refusal.empty())
            return refusal;
    }
    if (!TakeAddress(form)) return kTextBadAddress;
    if (file) TakeLogoForWrite(form, *file, path);
    EnableControls(form, false);
    // The run is on before "停止" is enabled, so that a stop pressed before
    // the loop has started still ends it.
    RunFlag.store(1);
    ShowIdle(form, kSlot, kTextPreparing);
    for (ControlId id : kLegendControls)
        form.ui.SetVisible(id, false);
    StopEvent(kSlot).Reset();

    std::function<void()> loop;
    switch (form.job.protocol) {
        case kProtocolHart:
            loop = [&form] { AutoWriteHart(form); };
            break;
        case kProtocolProfibusPa:
            return {};  // no procedure: nothing is started, the run waits for "停止"
        default:
            loop = [&form] { ModbusAutoLoop(form); };
            break;
    }
    platform::Thread& worker = AutomaticWorker();
    ReapWorker(form, worker);
    // The handle is in place before the loop can reach its end.
    WriteThreadHandle.store(&worker);
    if (!worker.Start(std::move(loop))) {
        WriteThreadHandle.store(nullptr);
        StopEvent(kSlot).Set();
    }
    return {};
}

void StopCommand(FormState& form) {
    RunFlag.store(0);
    AwaitWriter(form, kSlot);
}

void AwaitWriter(FormState& form, int slot) {
    // A second "停止" while the first still waits (the loop enables the button
    // after each board) leaves the wait to the first: a nested wait would
    // reset the event that the outer one still waits for.
    static bool waiting = false;  // user-interface thread only
    if (waiting) return;
    waiting = true;
    if (WriteThreadHandle.load() != nullptr) {
        form.ui.PumpUntil(StopEvent(slot));
        StopEvent(slot).Reset();
    }
    waiting = false;
    EnableControls(form, true);
}

void StopWritersForDestroy(FormState& form) {
    RunFlag.store(0);
    if (WriteThreadHandle.load() != nullptr) {
        form.ui.PumpUntil(StopEvent(kSlot));
        StopEvent(kSlot).Reset();
    }
    // The form must outlive every worker that uses it, and the controls come
    // back only once none runs: a single write may still be going on here.
    ReapWorker(form, AutomaticWorker());
    ReapWorker(form, SingleWorker());
    EnableControls(form, true);
}

bool AnyWriterRunning() {
    return (SingleWorker().Started() && !SingleWorker().Finished()) ||
           (AutomaticWorker().Started() && !AutomaticWorker().Finished());
}

}  // namespace velmora
