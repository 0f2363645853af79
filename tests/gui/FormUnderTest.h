// The main window as the application builds it (frame, form, initial update,
// shown), with its settings in a directory of the test's own instead of
// beside the executable.
#pragma once

#include <QComboBox>
#include <QTest>
#include <filesystem>
#include <memory>

#include "app/CMainFrame.h"
#include "form/CTolvaneView.h"
#include "hart/tagHartComm.h"
#include "modbus/CAsyncSerialPort.h"
#include "write/ControlId.h"

namespace velmora::test {

class FormUnderTest {
  public:
    explicit FormUnderTest(const std::filesystem::path& settingsDir)
        : view(new CTolvaneView(modbusPort, hartPort)), frame(std::make_unique<CMainFrame>(view)) {
        view->Form().moduleDir = settingsDir.string() + "/";
        view->Form().configPath = (settingsDir / "config.ini").string();
        view->OnInitialUpdate();
        frame->showNormal();
    }
    ~FormUnderTest() { frame->close(); }
    FormUnderTest(const FormUnderTest&) = delete;
    FormUnderTest& operator=(const FormUnderTest&) = delete;

    // The port start-up worker has listed the ports and opened the saved one.
    bool WaitStarted() {
        return QTest::qWaitFor([this] { return view->StartupFinished(); }, 20000);
    }

    // The operator moves the COM box to its first port with the keyboard;
    // true once the form has opened that port.
    bool PickFirstPort() {
        QComboBox* com = Get<QComboBox>(kComBox);
        com->setFocus();
        QTest::keyClick(com, Qt::Key_Down);
        return QTest::qWaitFor([this] { return view->Form().job.portOpen.load() == 1; }, 20000);
    }

    template <typename T>
    T* Get(int id) const {
        return qobject_cast<T*>(view->Control(id));
    }
    void Click(int id) const { QTest::mouseClick(view->Control(id), Qt::LeftButton); }

    // The ports go after the window that uses them.
    modbus::CAsyncSerialPort modbusPort;
    hart::tagHartComm hartPort;
    CTolvaneView* view;
    std::unique_ptr<CMainFrame> frame;
};

}  // namespace velmora::test
