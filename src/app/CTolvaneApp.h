// The application: makes sure it runs once, builds the main frame with its
// form, and owns what lives as long as the process (the instance lock, the
// two port objects and the recorder of boards written).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "text/Tr.h"

namespace velmora {

class CMainFrame;
class GangFrame;
class RecordsTroubleRelay;
namespace platform {
class InstanceLock;
}
namespace modbus {
class CAsyncSerialPort;
}
namespace hart {
class tagHartComm;
}
namespace records {
class Recorder;
}
class BoardRecorder;

inline constexpr const char* kAppTitle = "Velmora";
inline constexpr const char* kAlreadyRunning = N_("程序正在运行 ! ! !");

class CTolvaneApp {
  public:
    CTolvaneApp();  // needs the QApplication
    ~CTolvaneApp();
    CTolvaneApp(const CTolvaneApp&) = delete;
    CTolvaneApp& operator=(const CTolvaneApp&) = delete;

    // Start-up: the single-instance check, then the frame and the form with
    // their initial update. An exit status when the program must end here
    // (ExitStatus::kAlreadyRunning for a second instance), nothing when it runs.
    std::optional<int> InitInstance();

    // InitInstance, then the event loop; the program's exit status. startNs
    // is the monotonic time at which main() began, for the start-up report
    // (ShownReport.h).
    int Run(std::int64_t startNs);

    CMainFrame* MainFrame() const { return frame_.get(); }

    // velmora --job FILE: the window opens with that job (in place of the one
    // config.ini names). Before InitInstance or InitGang.
    void SetStartJob(std::string path) { startJob_ = std::move(path); }

    // velmora --gang: the gang window in place of the main frame, once the
    // single-instance check has passed.
    std::optional<int> InitGang();
    int RunGang(std::int64_t startNs);
    GangFrame* Gang() const { return gang_.get(); }

  private:
    // The single-instance check; a second instance is told so in a box.
    bool TakeInstanceLock();

    std::string startJob_;
    std::unique_ptr<platform::InstanceLock> instanceLock_;
    std::unique_ptr<modbus::CAsyncSerialPort> modbusPort_;
    std::unique_ptr<hart::tagHartComm> hartPort_;
    // Tells the window of the recorder's trouble; outlives the recorder.
    std::unique_ptr<RecordsTroubleRelay> recordsTrouble_;
    // Records every board; outlives the frame so that the last board's row is stored.
    std::unique_ptr<records::Recorder> recorder_;
    std::unique_ptr<BoardRecorder> boardRecorder_;  // hands the form's boards to recorder_
    std::unique_ptr<CMainFrame> frame_;
    std::unique_ptr<GangFrame> gang_;
};

}  // namespace velmora
