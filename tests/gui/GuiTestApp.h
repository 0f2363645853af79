// The QApplication of a GUI test executable, made once on first use.
#pragma once

#include <QApplication>

#include "controls/WindowsFont.h"

namespace velmora::test {

inline QApplication& GuiApp() {
    static int argc = 1;
    static char name[] = "velmora-gui-test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        auto* created = new QApplication(argc, argv);
        InstallFontSubstitutes();
        return created;
    }();
    return *app;
}

}  // namespace velmora::test
