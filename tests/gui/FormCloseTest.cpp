// Closing the window while a write runs, through the window's own close
// request as the window manager delivers it, against simulated boards on
// lines paced like the real ones: the form takes no more input, the board in
// hand is finished, then the window goes, with no worker left and no wait
// spinning. And SIGTERM to a running velmora process.
#include <gtest/gtest.h>
#include <time.h>

#include <QDialog>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <filesystem>
#include <mutex>
#include <ostream>

#include "FormUnderTest.h"
#include "GuiTestApp.h"
#include "LockHeld.h"
#include "ScopedEnv.h"
#include "controls/CColorStaticST.h"
#include "controls/NoticeLine.h"
#include "platform/Clock.h"
#include "procedures/WriteCommands.h"
#include "settings/ConfigFile.h"
#include "sim/HartBoard.h"
#include "sim/ModbusBoard.h"
#include "sim/SimLine.h"
#include "write/StatusPanel.h"
#include "write/WriteControl.h"

namespace velmora {
namespace {

constexpr int kLongMs = 60000;  // generous: a HART board takes about 14 s
constexpr const char* kSampleLogo = VELMORA_SOURCE_DIR "/resources/sample-logo.bmp";

// CPU time of the calling thread, in milliseconds.
double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

// A simulated board of the protocol on a line paced like the real one, linked
// as COM1 in a directory that also holds config.ini naming it and the logo.
class BoardOnCom1 {
  public:
    explicit BoardOnCom1(int protocol)
        : board_(protocol == kProtocolHart ? sim::MakeHartBoard() : sim::MakeModbusBoard()) {
        // 11 bits a character at HART's 1200 baud, 10 at MODBUS's 9600.
        const bool hart = protocol == kProtocolHart;
        started_ = line.Start(dir / "com1", hart ? 9167 : 1042).ok();
        board_->onEvent = [this](const sim::BoardEvent& e) {
            std::lock_guard lock(mutex_);
            logos_ += e.kind == sim::BoardEvent::Kind::LogoComplete;
            switches_ += e.kind == sim::BoardEvent::Kind::SwitchWritten;
        };
        started_ = started_ && board_->Start(line);
        const std::string config = dir / "config.ini";
        WriteConfigValue("COMM_PARAM", "PROTOCOL", config, hart ? "1" : "0");
        WriteConfigValue("COMM_PARAM", "COMSTR1", config, "1");
        WriteConfigValue("BMP_FILE", "PATH", config, kSampleLogo);
    }
    ~BoardOnCom1() {
        board_->Stop();
        line.Stop();
    }

    bool Started() const { return started_; }
    int Logos() const {
        std::lock_guard lock(mutex_);
        return logos_;
    }
    int Switches() const {
        std::lock_guard lock(mutex_);
        return switches_;
    }

    test::TempDir dir;
    test::ScopedEnv ports{"VELMORA_PORTS", dir.Path().string()};
    sim::SimLine line;

  private:
    std::unique_ptr<sim::Board> board_;
    bool started_ = false;
    mutable std::mutex mutex_;
    int logos_ = 0;
    int switches_ = 0;
};

class FormCloseTest : public ::testing::Test {
  protected:
    void Open(int protocol) {
        test::GuiApp();
        bench = std::make_unique<BoardOnCom1>(protocol);
        ASSERT_TRUE(bench->Started());
        form = std::make_unique<test::FormUnderTest>(bench->dir.Path());
        ASSERT_TRUE(form->WaitStarted());
        ASSERT_EQ(form->view->Form().job.portOpen.load(), 1);
    }
    void TearDown() override {
        form.reset();
        bench.reset();
    }

    // The close button of the window: the request goes through the platform
    // window, as a window manager's does.
    void CloseRequest() {
        if (QWindow* window = form->frame->windowHandle()) window->close();
    }
    QString Banner() const { return form->view->Banner()->text(); }
    bool WriteUnderWay() const {
        return Banner() == QString::fromUtf8(kTextWriting) && bench->Logos() == 0;
    }
    // No control of the form takes input.
    ::testing::AssertionResult InputLocked() const {
        for (ControlId id :
             {kSingleWriteButton, kAutoWriteButton, kStopButton, kComBox, kBaudBox, kAddressEdit,
              kProtocolBox, kChooseBitmapButton, kDisplaySwitchBox, kPathEdit})
            if (form->view->Control(id)->isEnabled())
                return ::testing::AssertionFailure() << "control " << id << " enabled";
        return ::testing::AssertionSuccess();
    }

    std::unique_ptr<BoardOnCom1> bench;
    std::unique_ptr<test::FormUnderTest> form;
};

TEST_F(FormCloseTest, ACloseDuringASingleWriteTakesNoMoreInputAndTheBoardIsWrittenOnce) {
    Open(kProtocolModbus);
    form->Click(kSingleWriteButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return WriteUnderWay(); }, kLongMs));
    CloseRequest();
    // The write goes on under the yellow banner, with every control off, and
    // the form says why nothing answers.
    EXPECT_TRUE(form->frame->isVisible());
    EXPECT_TRUE(InputLocked());
    EXPECT_TRUE(form->view->Notices()->isVisible());
    EXPECT_EQ(form->view->Notices()->text(), QStringLiteral("正在完成当前板卡，完成后关闭... ..."));
    form->Click(kSingleWriteButton);
    form->Click(kAutoWriteButton);
    QTest::keyClick(form->view->Control(kSingleWriteButton), Qt::Key_Return);
    EXPECT_TRUE(WriteUnderWay());
    EXPECT_TRUE(InputLocked());
    // Then the window goes by itself.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->frame->isVisible(); }, kLongMs));
    EXPECT_EQ(Banner(), QString::fromUtf8(kTextSucceeded));
    EXPECT_FALSE(AnyWriterRunning());
    QTest::qWait(300);
    EXPECT_EQ(bench->Logos(), 1);
    EXPECT_EQ(bench->Switches(), 1);
}

struct RepeatedClose {
    int protocol;
    int requests;
};

void PrintTo(const RepeatedClose& c, std::ostream* out) {
    *out << (c.protocol == kProtocolHart ? "HART" : "MODBUS") << ", " << c.requests
         << " close requests";
}

class FormCloseDuringAutomaticRun : public FormCloseTest,
                                    public ::testing::WithParamInterface<RepeatedClose> {};

TEST_P(FormCloseDuringAutomaticRun, TheBoardInHandIsFinishedThenTheWindowGoes) {
    Open(GetParam().protocol);
    form->Click(kAutoWriteButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return WriteUnderWay(); }, kLongMs));

    const double cpuBefore = ThreadCpuMs();
    const std::int64_t wallBefore = platform::TickMs();
    for (int i = 0; i < GetParam().requests; ++i) {
        CloseRequest();
        EXPECT_TRUE(form->frame->isVisible()) << "request " << i + 1;
        EXPECT_TRUE(InputLocked()) << "request " << i + 1;
        QTest::qWait(250);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->frame->isVisible(); }, kLongMs));
    const double cpuMs = ThreadCpuMs() - cpuBefore;
    const double wallMs = static_cast<double>(platform::TickMs() - wallBefore);

    // The board in hand got its logo and its switch, and nothing more came: a
    // second board would show as a second logo. A busy machine can make HART
    // repeat a switch command whose reply came late (three attempts at most).
    EXPECT_EQ(bench->Logos(), 1);
    EXPECT_GE(bench->Switches(), 1);
    EXPECT_LE(bench->Switches(), GetParam().protocol == kProtocolHart ? 3 : 1);
    EXPECT_EQ(Banner(), QString::fromUtf8(kTextSucceeded));
    EXPECT_FALSE(AnyWriterRunning());
    EXPECT_EQ(WriteThreadHandle.load(), nullptr);
    // A spinning wait keeps the user-interface thread busy all the time.
    EXPECT_LT(cpuMs, 0.5 * wallMs) << cpuMs << " ms of CPU in " << wallMs << " ms";
}

INSTANTIATE_TEST_SUITE_P(
    , FormCloseDuringAutomaticRun,
    ::testing::Values(RepeatedClose{kProtocolModbus, 2}, RepeatedClose{kProtocolModbus, 3},
                      RepeatedClose{kProtocolHart, 2}, RepeatedClose{kProtocolHart, 3}),
    [](const ::testing::TestParamInfo<RepeatedClose>& info) {
        return std::string(info.param.protocol == kProtocolHart ? "Hart" : "Modbus") +
               std::to_string(info.param.requests) + "Requests";
    });

// A single write to a fixture without a board fails and brings up the
// failure prompt. A close request answers the prompt that is up, or keeps it
// from coming up at all; the window then goes as after any write.
class FormCloseAtAFailedWrite : public FormCloseTest, public ::testing::WithParamInterface<bool> {};

TEST_P(FormCloseAtAFailedWrite, NoPromptWaitsForTheOperator) {
    const bool promptUp = GetParam();
    Open(kProtocolModbus);
    bench->line.SetBoardPresent(false);
    std::vector<QString> prompts;
    int answer = -1;
    QTimer eye;  // runs inside the prompt's own event loop while it is up
    eye.setInterval(10);
    QObject::connect(&eye, &QTimer::timeout, [&] {
        auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (modal == nullptr || !prompts.empty()) return;
        prompts.push_back(modal->objectName());
        QObject::connect(modal, &QDialog::finished, [&](int result) { answer = result; });
        // Should nothing else answer it, the test does, as "取消", and fails.
        QTimer::singleShot(kLongMs, modal, &QDialog::reject);
        if (promptUp) CloseRequest();
    });
    eye.start();
    form->Click(kSingleWriteButton);
    if (!promptUp) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return WriteUnderWay(); }, kLongMs));
        CloseRequest();
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->frame->isVisible(); }, kLongMs));
    EXPECT_EQ(prompts,
              promptUp ? std::vector<QString>{QStringLiteral("316")} : std::vector<QString>{});
    if (promptUp) {
        EXPECT_EQ(answer, QDialog::Accepted);
    }
    // Failed, and said so: never a board written.
    EXPECT_EQ(Banner(), QString::fromUtf8(kTextFailed));
    EXPECT_EQ(bench->Logos(), 0);
    EXPECT_FALSE(AnyWriterRunning());
}

INSTANTIATE_TEST_SUITE_P(, FormCloseAtAFailedWrite, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "PromptUp" : "PromptToCome";
                         });

// velmora itself, with an operator's finger on "自动写入" (OperatedVelmora.cpp),
// copied into the board's directory so that its config.ini is the test's.
TEST(VelmoraProcess, SigtermDuringAnAutomaticRunFinishesTheBoardAndReleasesTheLock) {
    test::GuiApp();
    BoardOnCom1 bench(kProtocolModbus);
    ASSERT_TRUE(bench.Started());
    test::TempDir runtime;
    test::ScopedEnv runtimeDir("XDG_RUNTIME_DIR", runtime.Path().string());
    const std::string program = bench.dir / "velmora";
    std::filesystem::copy_file(VELMORA_OPERATED_EXECUTABLE, program);

    QProcess velmora;
    velmora.setProgram(QString::fromStdString(program));
    velmora.start();
    ASSERT_TRUE(velmora.waitForStarted(10000));
    // The logo's blocks are on their way to the board.
    ASSERT_TRUE(QTest::qWaitFor([&] { return bench.line.ReceivedBytes().size() > 300; }, kLongMs))
        << velmora.readAllStandardError().toStdString();
    ASSERT_EQ(bench.Logos(), 0);
    ASSERT_TRUE(test::LockHeld(runtime / "Velmora"));

    velmora.terminate();  // SIGTERM
    ASSERT_TRUE(velmora.waitForFinished(kLongMs));
    EXPECT_EQ(velmora.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(velmora.exitCode(), 0);
    EXPECT_EQ(bench.Logos(), 1);
    EXPECT_EQ(bench.Switches(), 1);
    EXPECT_FALSE(test::LockHeld(runtime / "Velmora"));
}

// The same with a failed single write's prompt up: SIGTERM answers it.
TEST(VelmoraProcess, SigtermWhileTheFailurePromptIsUpAnswersItAndEnds) {
    test::GuiApp();
    BoardOnCom1 bench(kProtocolModbus);
    ASSERT_TRUE(bench.Started());
    bench.line.SetBoardPresent(false);
    test::TempDir runtime;
    test::ScopedEnv runtimeDir("XDG_RUNTIME_DIR", runtime.Path().string());
    const std::string program = bench.dir / "velmora";
    std::filesystem::copy_file(VELMORA_OPERATED_EXECUTABLE, program);

    QProcess velmora;
    velmora.start(QString::fromStdString(program), {QStringLiteral("single")});
    ASSERT_TRUE(velmora.waitForStarted(10000));
    QByteArray said;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            said += velmora.readAllStandardOutput();
            return said.contains("prompt up");
        },
        kLongMs))
        << velmora.readAllStandardError().toStdString();

    velmora.terminate();  // SIGTERM
    // Without an answer to the prompt the process would wait for ever.
    ASSERT_TRUE(velmora.waitForFinished(kLongMs));
    EXPECT_EQ(velmora.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(velmora.exitCode(), 0);
    EXPECT_EQ(bench.Logos(), 0);
    EXPECT_FALSE(test::LockHeld(runtime / "Velmora"));
}

}  // namespace
}  // namespace velmora
