// Production jobs in the main window, as the operator meets them, against the
// simulated MODBUS board: a job made in the window locks its settings, writes
// its own logo and counts to its quantity; a job opened again at start-up is
// checked again, and asks for its code; operator mode holds the job until the
// engineer's password is given.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSpinBox>
#include <QTest>
#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "GuiTestApp.h"
#include "ModalWatch.h"
#include "ModbusBoardOnCom1.h"
#include "ScopedEnv.h"
#include "app/CMainFrame.h"
#include "form/CTolvaneView.h"
#include "form/JobControl.h"
#include "form/NewJobDialog.h"
#include "hart/tagHartComm.h"
#include "job/JobFile.h"
#include "job/NewJob.h"
#include "job/OperatorLock.h"
#include "modbus/CAsyncSerialPort.h"
#include "records/Sha256.h"
#include "settings/ConfigFile.h"
#include "settings/ConfigKeys.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

constexpr int kLong = 20000;  // ms; generous, a write takes about a second
constexpr const char* kSampleLogo = VELMORA_SOURCE_DIR "/resources/sample-logo.bmp";
constexpr ControlId kJobLocked[] = {kProtocolBox,      kBaudBox,  kAddressEdit,
                                    kDisplaySwitchBox, kPathEdit, kChooseBitmapButton};

std::string FileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class FormJobTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test::GuiApp();
        ASSERT_TRUE(board.Start(dir.Path()));
        OpenWindow();
    }
    void TearDown() override {
        CloseWindow();
        board.Stop();
    }

    // The window as the application builds it, with its settings here.
    void OpenWindow() {
        // Each window its own ports, as each run of the program has.
        modbusPort = std::make_unique<modbus::CAsyncSerialPort>();
        hartPort = std::make_unique<hart::tagHartComm>();
        view = new CTolvaneView(*modbusPort, *hartPort);
        frame = std::make_unique<CMainFrame>(view);
        view->Form().moduleDir = dir.Path().string() + "/";
        view->Form().configPath = config;
        view->OnInitialUpdate();
        view->Jobs().OpenAtStart("");
        view->Jobs().SetSaveChooser(
            [this](const QString&) { return QString::fromStdString(jobPath); });
        frame->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->StartupFinished(); }, kLong));
        auto* com = static_cast<QComboBox*>(view->Control(kComBox));
        if (com->currentText() != QStringLiteral("COM1")) {
            com->setFocus();
            QTest::keyClick(com, Qt::Key_Down);
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->Form().job.portOpen.load() == 1; }, kLong));
    }
    void CloseWindow() {
        if (frame) frame->close();
        frame.reset();
        modbusPort.reset();
        hartPort.reset();
    }

    void Click(int id) { QTest::mouseClick(view->Control(id), Qt::LeftButton); }
    bool Idle() {
        return view->Control(kSingleWriteButton)->isEnabled() &&
               !view->Control(kStopButton)->isEnabled();
    }
    // The menu's entry, as the operator picks it from the menu bar.
    void Pick(const char* text) {
        // The job's menu comes first, the language's after it.
        const QList<QAction*> menus = frame->menuBar()->actions();
        ASSERT_EQ(menus.size(), 2);
        QMenu* menu = menus.front()->menu();
        ASSERT_NE(menu, nullptr);
        for (QAction* action : menu->actions())
            if (action->text() == QString::fromUtf8(text)) {
                ASSERT_TRUE(action->isEnabled()) << text;
                action->trigger();
                return;
            }
        FAIL() << "no entry " << text;
    }
    QString CountLine() { return view->Jobs().CountLine()->text(); }
    bool LockedControlsOff() {
        for (const ControlId id : kJobLocked)
            if (view->Control(id)->isEnabled()) {
                ADD_FAILURE() << "control " << id << " is enabled";
                return false;
            }
        return true;
    }
    // Each text box that comes up takes the next answer (none left: cancel);
    // message boxes are noted and confirmed.
    test::ModalWatch Answering(std::deque<QString>& answers) {
        return test::ModalWatch([&answers](QWidget* modal) {
            auto* ask = qobject_cast<QInputDialog*>(modal);
            if (ask == nullptr) return;
            if (answers.empty()) return ask->reject();
            ask->setTextValue(answers.front());
            answers.pop_front();
            ask->accept();
        });
    }
    static std::vector<QString> Boxes(const test::ModalWatch& watch) {
        std::vector<QString> texts;
        for (const auto& seen : watch.All())
            if (!seen.text.isEmpty()) texts.push_back(seen.text);
        return texts;
    }
    job::NewJobResult MakeJob(bool confirm, int quantity) {
        job::Job draft;
        draft.name = "Kunde 7";
        draft.confirm = confirm;
        draft.quantity = quantity;
        return job::WriteNewJob(draft, kSampleLogo, jobPath, true);
    }

    test::TempDir dir;
    test::ScopedEnv ports{"VELMORA_PORTS", dir.Path().string()};
    test::ModbusBoardOnCom1 board;
    std::string config = dir / "config.ini";
    std::string jobPath = dir / "kunde-7.vjob";
    std::unique_ptr<modbus::CAsyncSerialPort> modbusPort;
    std::unique_ptr<hart::tagHartComm> hartPort;
    CTolvaneView* view = nullptr;
    std::unique_ptr<CMainFrame> frame;
};

TEST_F(FormJobTest, AJobMadeInTheWindowLocksItsSettingsWritesItsLogoAndStopsAtItsQuantity) {
    view->SetFileChooser([] { return QString::fromUtf8(kSampleLogo); });
    Click(kChooseBitmapButton);

    test::ModalWatch watch([](QWidget* modal) {
        auto* dialog = qobject_cast<NewJobDialog*>(modal);
        if (dialog == nullptr) return;
        dialog->findChild<QLineEdit*>(QStringLiteral("name"))->setText(QStringLiteral("Kunde 7"));
        dialog->findChild<QSpinBox*>(QStringLiteral("quantity"))->setValue(2);
        dialog->accept();
    });
    Pick("新建作业…");
    ASSERT_TRUE(view->Jobs().IsOpen())
        << (Boxes(watch).empty() ? "" : Boxes(watch).front().toStdString());
    const job::JobRead read = job::ReadJobFile(jobPath);
    ASSERT_EQ(read.error, job::JobError::kNone);
    EXPECT_EQ(read.job.baud, 9600);  // the form's settings, taken over
    EXPECT_EQ(read.job.address, 1);
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Velmora V2.0 - 作业: Kunde 7 (") +
                                        QString::fromStdString(records::ShortCode(read.sha256)) +
                                        QStringLiteral(")"));
    EXPECT_TRUE(LockedControlsOff());
    EXPECT_EQ(static_cast<QLineEdit*>(view->Control(kPathEdit))->text().toStdString(), jobPath);
    EXPECT_EQ(CountLine(), QStringLiteral("本作业已写入 0 / 2"));
    EXPECT_EQ(ReadConfigValue(kSectionJob, kKeyJobPath, config), jobPath);

    // Two boards, each of the job's logo; the settings stay locked after each.
    for (int board_ = 1; board_ <= 2; ++board_) {
        Click(kSingleWriteButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return board.Logos() == board_ && Idle(); }, kLong));
        EXPECT_EQ(board.LastLogo(), read.job.logoFrame);
        EXPECT_TRUE(LockedControlsOff());
    }
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return CountLine().startsWith("本作业已写入 2 / 2"); }, kLong));
    // The job is done: the next write is refused and sends nothing.
    watch.Clear();
    Click(kSingleWriteButton);
    Click(kAutoWriteButton);
    QTest::qWait(300);
    EXPECT_EQ(board.Logos(), 2);
    ASSERT_EQ(Boxes(watch).size(), 2u);
    EXPECT_TRUE(Boxes(watch)[0].startsWith(QStringLiteral("本作业已完成")))
        << Boxes(watch)[0].toStdString();

    // Closed, the window is the operator's own again.
    Pick("关闭作业");
    EXPECT_FALSE(view->Jobs().IsOpen());
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Velmora V2.0"));
    EXPECT_TRUE(view->Control(kPathEdit)->isEnabled());
    EXPECT_TRUE(view->Control(kChooseBitmapButton)->isEnabled());
    EXPECT_EQ(static_cast<QLineEdit*>(view->Control(kPathEdit))->text(),
              QString::fromUtf8(kSampleLogo));
    EXPECT_FALSE(view->Jobs().CountLine()->isVisible());
    EXPECT_EQ(ReadConfigValue(kSectionJob, kKeyJobPath, config), "");
}

TEST_F(FormJobTest, AJobIsCheckedAgainAtEveryStartAndAsksForItsCodeBeforeItsFirstBoard) {
    const job::NewJobResult made = MakeJob(true, 0);
    ASSERT_EQ(made.error, job::NewJobError::kNone);
    ASSERT_TRUE(WriteConfigValue(kSectionJob, kKeyJobPath, config, jobPath));
    CloseWindow();
    {
        test::ModalWatch reopenWatch;
        OpenWindow();
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->Jobs().IsOpen(); }, kLong));
        for (const QString& box : Boxes(reopenWatch))
            ADD_FAILURE() << box.toStdString();
    }
    EXPECT_TRUE(LockedControlsOff());
    EXPECT_EQ(CountLine(), QStringLiteral("本作业已写入 0"));

    // Cancelled, then a wrong code: nothing is written.
    std::deque<QString> answers;
    test::ModalWatch watch = Answering(answers);
    Click(kSingleWriteButton);
    QTest::qWait(200);
    answers = {QStringLiteral("0000-0000")};
    Click(kSingleWriteButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Boxes(watch).size() == 1; }, kLong));
    EXPECT_EQ(Boxes(watch)[0], QStringLiteral("确认码不对：未写入任何板卡。"));
    EXPECT_EQ(board.Logos(), 0);
    // The right one, as typed off the work order; then no more asking.
    const std::string code = records::ShortCode(made.sha256);
    answers = {QString::fromStdString(" " + code.substr(0, 4) + " " + code.substr(5)).toLower()};
    Click(kSingleWriteButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return board.Logos() == 1 && Idle(); }, kLong));
    answers.clear();
    Click(kSingleWriteButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return board.Logos() == 2 && Idle(); }, kLong));
    EXPECT_EQ(Boxes(watch).size(), 1u);

    // Changed by hand since: refused at the next start, said so, and closed.
    CloseWindow();
    std::string text = FileText(jobPath);
    text.replace(text.find("Kunde 7"), 7, "Kunde 8");
    std::ofstream(jobPath, std::ios::binary | std::ios::trunc) << text;
    watch.Clear();
    OpenWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Boxes(watch).empty(); }, kLong));
    EXPECT_NE(Boxes(watch)[0].indexOf(QStringLiteral("changed")), -1)
        << Boxes(watch)[0].toStdString();
    EXPECT_FALSE(view->Jobs().IsOpen());
    EXPECT_TRUE(view->Control(kPathEdit)->isEnabled());
    EXPECT_EQ(ReadConfigValue(kSectionJob, kKeyJobPath, config), "");
}

TEST_F(FormJobTest, OperatorModeHoldsTheJobUntilTheEngineersPasswordIsGiven) {
    ASSERT_EQ(MakeJob(false, 0).error, job::NewJobError::kNone);
    ASSERT_TRUE(view->Jobs().Open(jobPath));
    const std::string password = "Werk-3 工程师";
    std::deque<QString> answers = {QString::fromStdString(password),
                                   QString::fromStdString(password)};
    test::ModalWatch watch = Answering(answers);
    Pick("锁定为操作员模式");
    ASSERT_TRUE(view->Jobs().Locked())
        << (Boxes(watch).empty() ? "" : Boxes(watch).front().toStdString());
    EXPECT_FALSE(view->Jobs().Action("锁定为操作员模式")->isEnabled());
    EXPECT_TRUE(LockedControlsOff());
    // The hash alone, for its owner alone; the clear password is in no file.
    const std::string dirPath = dir.Path().string() + "/";
    EXPECT_EQ(fs::status(job::PasswordPath(dirPath)).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir.Path())) {
        if (!entry.is_regular_file()) continue;
        EXPECT_EQ(FileText(entry.path()).find("Werk-3"), std::string::npos) << entry.path();
    }

    // Every way off the job is refused; the writes of the job go on.
    watch.Clear();
    view->Jobs().SetJobChooser([] { return QString::fromUtf8(kSampleLogo); });
    Pick("新建作业…");
    Pick("打开作业…");
    Pick("关闭作业");
    ASSERT_EQ(Boxes(watch).size(), 3u);
    for (const QString& box : Boxes(watch))
        EXPECT_TRUE(box.startsWith(QStringLiteral("已锁定为操作员模式"))) << box.toStdString();
    EXPECT_TRUE(view->Jobs().IsOpen());
    Click(kSingleWriteButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return board.Logos() == 1 && Idle(); }, kLong));
    EXPECT_TRUE(LockedControlsOff());

    // A wrong password: said plainly, after its wait, and still locked.
    watch.Clear();
    answers = {QStringLiteral("werk-3 工程师")};
    const auto before = std::chrono::steady_clock::now();
    Pick("解除锁定…");
    EXPECT_GE(std::chrono::steady_clock::now() - before,
              std::chrono::milliseconds(job::kWrongPasswordWaitMs - 100));
    ASSERT_EQ(Boxes(watch).size(), 1u);
    EXPECT_EQ(Boxes(watch)[0], QStringLiteral("密码不对：未解除锁定。"));
    EXPECT_TRUE(view->Jobs().Locked());
    // The right one takes the lock off, and the job can be closed.
    answers = {QString::fromStdString(password)};
    Pick("解除锁定…");
    EXPECT_FALSE(view->Jobs().Locked());
    EXPECT_EQ(ReadConfigValue(kSectionJob, kKeyOperatorLock, config), "");
    Pick("关闭作业");
    EXPECT_FALSE(view->Jobs().IsOpen());
}

}  // namespace
}  // namespace velmora
