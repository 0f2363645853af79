// Starting the tool while it runs: the second start is refused with its
// message and exit status 1, and the first goes on undisturbed.
#include <gtest/gtest.h>

#include <QMessageBox>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include "GuiTestApp.h"
#include "LockHeld.h"
#include "ScopedEnv.h"
#include "app/CTolvaneApp.h"

namespace velmora {
namespace {

using test::LockHeld;

// The first instance is the real executable in a process of its own, and the second is a
// CTolvaneApp made inside the test, so its result and its message box can be examined directly.
// Both see the same temporary XDG_RUNTIME_DIR, because the child process inherits this
// environment.
TEST(SingleInstanceTest, SecondStartIsRefusedAndTheFirstRunsOn) {
    test::GuiApp();
    test::TempDir runtime;
    test::TempDir ports;
    test::ScopedEnv runtimeDir("XDG_RUNTIME_DIR", runtime.Path().string());
    test::ScopedEnv noPorts("VELMORA_PORTS", ports.Path().string());

    QProcess first;
    first.setProgram(QStringLiteral(VELMORA_EXECUTABLE));
    first.start();
    ASSERT_TRUE(first.waitForStarted(10000));
    // A started process may not hold its lock yet. Without this wait the second start could get
    // there first and not be refused.
    ASSERT_TRUE(QTest::qWaitFor([&] { return LockHeld(runtime / "Velmora"); }, 20000));

    QString text, title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QTimer watch;
    watch.setInterval(10);
    // The message box holds InitInstance in a nested event loop, where this timer still fires.
    // Closing the box lets InitInstance return.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            text = box->text();
            title = box->windowTitle();
            icon = box->icon();
            box->close();
        }
    });
    watch.start();
    CTolvaneApp second;
    const std::optional<int> status = second.InitInstance();
    watch.stop();
    EXPECT_EQ(status, std::optional<int>(1));
    EXPECT_EQ(text, QStringLiteral("程序正在运行 ! ! !"));
    EXPECT_EQ(title, QStringLiteral("错误"));
    EXPECT_EQ(icon, QMessageBox::Critical);
    EXPECT_EQ(second.MainFrame(), nullptr);  // refused before any window

    // A false result means that the process was still running after 500 ms.
    EXPECT_FALSE(first.waitForFinished(500));
    EXPECT_EQ(first.state(), QProcess::Running);
    first.terminate();
    if (!first.waitForFinished(10000)) {
        first.kill();
        first.waitForFinished(10000);
    }
}

}  // namespace
}  // namespace velmora
