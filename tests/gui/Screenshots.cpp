// Takes the screenshots of docs/screenshots: the tool as it first comes up,
// during a write, each colour of the status banner, under a dark theme, HART
// selected, a message box, the file dialog, a previewed logo with a 56-byte
// header, the notice line (the window closing, a trouble of the bench), and
// its two dialogs. Run it under a display, e.g.
//   xvfb-run -a -s "-screen 0 1280x800x24" velmora_screenshots docs/screenshots
// With --scaled first it takes only the form and "转换图片" on a screen too
// small for them (run it with QT_SCALE_FACTOR=2 on a 1280 x 1024 screen).
// The window is built as the application builds it, with its settings in a
// scratch directory (never those beside the executable) and one serial port,
// COM3, a pseudo-terminal with no board on it, saved as the operator's port. The states of a write
// are put on the form with its status operations, as the write procedures do. A logo file given as
// a second argument is saved as the logo path first. With --lang en first, in English
// (docs/screenshots/en).
#include <unistd.h>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "BmpBuilder.h"
#include "DarkPalette.h"
#include "app/CAboutDlg.h"
#include "app/CMainFrame.h"
#include "app/CTolvaneApp.h"
#include "controls/CFailPromptDlg.h"
#include "form/CTolvaneView.h"
#include "form/ConvertPictureDialog.h"
#include "form/JobControl.h"
#include "hart/tagHartComm.h"
#include "job/NewJob.h"
#include "job/OperatorLock.h"
#include "modbus/CAsyncSerialPort.h"
#include "platform/ExecutableDir.h"
#include "procedures/CommParams.h"
#include "procedures/SaveSetting.h"
#include "procedures/WriteCommands.h"
#include "settings/ConfigFile.h"
#include "settings/ConfigKeys.h"
#include "settings/LanguageSetting.h"
#include "sim/SimLine.h"
#include "write/StatusPanel.h"
#include "write/WriteControl.h"

namespace {

using namespace velmora;

bool Save(const QPixmap& picture, const QString& path) {
    const bool saved = picture.save(path, "PNG");
    std::printf("%s %s\n", saved ? "wrote" : "could not write", qPrintable(path));
    return saved;
}

// The main window with its form, started up and shown.
struct Window {
    explicit Window(const std::string& configPath) {
        view = new CTolvaneView(modbusPort, hartPort);
        frame = std::make_unique<CMainFrame>(view);
        // "backgrnd.jpg" is copied beside this program.
        view->Form().moduleDir = platform::ExecutableDir();
        view->Form().configPath = configPath;
        view->OnInitialUpdate();
        frame->showNormal();
        frame->setWindowTitle(QString::fromUtf8(kMainCaption));
        (void)QTest::qWaitForWindowExposed(frame.get());
        (void)QTest::qWaitFor([this] { return view->StartupFinished(); }, 10000);
        QTest::qWait(300);
    }
    ~Window() { frame->close(); }
    bool Shot(const QString& path) {
        QTest::qWait(200);
        return Save(frame->grab(), path);
    }

    modbus::CAsyncSerialPort modbusPort;
    hart::tagHartComm hartPort;
    CTolvaneView* view = nullptr;
    std::unique_ptr<CMainFrame> frame;
};

// The picture offered to "转换图片" in the shots, 640 x 360: a sky, a dark
// disc and a name, in folder.
QString ConvertSample(const std::filesystem::path& folder) {
    const QString path = QString::fromStdString((folder / "pump.png").string());
    QImage picture(640, 360, QImage::Format_ARGB32);
    QLinearGradient sky(0, 0, 640, 360);
    sky.setColorAt(0, QColor(60, 120, 200));
    sky.setColorAt(1, QColor(250, 220, 170));
    QPainter painter(&picture);
    painter.fillRect(picture.rect(), sky);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(30, 30, 30));
    painter.drawEllipse(QPointF(110, 180), 80, 80);
    painter.setPen(QColor(20, 20, 60));
    painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 64, QFont::Bold));
    painter.drawText(QRect(200, 100, 440, 160), Qt::AlignCenter, QStringLiteral("Velmora"));
    painter.end();
    picture.save(path, "PNG");
    return path;
}

// Chooses picture with "选择位图" and runs shoot on the "转换图片" that
// comes up, then cancels it; what shoot returns.
bool OnConvertDialog(Window& window, const QString& picture,
                     const std::function<bool(ConvertPictureDialog*)>& shoot) {
    window.view->SetFileChooser([picture] { return picture; });
    bool ok = false;
    QTimer watch;  // the dialog is modal: taken and cancelled from inside its loop
    watch.setInterval(100);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<ConvertPictureDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr) return;
        watch.stop();
        QTest::qWait(200);
        ok = shoot(dialog);
        dialog->reject();
    });
    watch.start();
    QTest::mouseClick(window.view->Control(kChooseBitmapButton), Qt::LeftButton);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    // --lang WORD: the window in that language (zh_CN, en), as config.ini's
    // [UI] LANGUAGE would have it.
    std::string language = "zh_CN";
    if (argc > 2 && std::strcmp(argv[1], "--lang") == 0) {
        language = argv[2];
        argc -= 2;
        argv += 2;
    }
    const bool scaled = argc > 1 && std::strcmp(argv[1], "--scaled") == 0;
    if (scaled) {
        --argc;
        ++argv;
    }
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: %s [--lang WORD] [--scaled] OUTPUT_DIR [LOGO.bmp]\n", argv[0]);
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    // Our own ports and lock, so that a running tool is not disturbed.
    const std::filesystem::path scratch =
        std::filesystem::temp_directory_path() / ("velmora-shots-" + std::to_string(::getpid()));
    std::filesystem::create_directories(scratch);
    std::filesystem::permissions(scratch, std::filesystem::perms::owner_all);
    ::setenv("VELMORA_PORTS", scratch.c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", scratch.c_str(), 1);
    const std::string config = (scratch / "config.ini").string();
    // The operator's port, COM3, saved; the logo too when given.
    WriteConfigValue("COMM_PARAM", "COMSTR1", config, "3");
    WriteConfigValue("UI", "LANGUAGE", config, language);
    text::SetLanguage(ChosenLanguage(std::nullopt, config));
    if (argc == 3) {
        WriteConfigValue("BMP_FILE", "PATH", config, std::filesystem::absolute(argv[2]).string());
    }

    bool ok = true;
    {
        sim::SimLine com3;
        if (com3.Start((scratch / "com3").string(), 0)) {
            std::fprintf(stderr, "could not make COM3\n");
            return 1;
        }
        int qtArgc = 1;
        QApplication application(qtArgc, argv);
        CTolvaneApp app;  // the application's icon, resources and fonts
        QDir().mkpath(out);
        if (scaled) {
            // The form larger than the screen's free area: it scrolls in the frame.
            Window window(config);
            ok &= window.Shot(out + "/small-screen.png");
            // So does "转换图片" above its buttons: as it comes up, and scrolled
            // to the end both ways.
            ok &=
                OnConvertDialog(window, ConvertSample(scratch), [&](ConvertPictureDialog* dialog) {
                    bool shot = Save(dialog->grab(), out + "/convert-dialog-2x.png");
                    auto* scroller = dialog->findChild<QScrollArea*>(QStringLiteral("scroller"));
                    for (QScrollBar* bar :
                         {scroller->horizontalScrollBar(), scroller->verticalScrollBar()})
                        bar->setValue(bar->maximum());
                    QTest::qWait(200);
                    shot &= Save(dialog->grab(), out + "/convert-dialog-2x-scrolled.png");
                    return shot;
                });
            std::filesystem::remove_all(scratch);
            return ok ? 0 : 1;
        }
        {
            Window window(config);
            ok &= window.Shot(out + "/first-look.png");
            FormState& form = window.view->Form();

            // A single write five blocks in: controls locked, legend gone.
            EnableControls(form, false);
            for (const ControlId id : kLegendControls)
                form.ui.SetVisible(id, false);
            form.ui.SetProgressRange(13);
            ShowWriting(form, kSlot, kTextWriting);
            for (int block = 0; block < 5; ++block)
                StepProgress(form);
            ok &= window.Shot(out + "/writing.png");

            ResetProgress(form);
            CountSuccess(form);
            ShowSucceeded(form, kSlot, kTextSucceeded);
            EnableControls(form, true);
            ok &= window.Shot(out + "/after-write.png");

            // An automatic run waiting for the next board: "停止" usable.
            EnableControls(form, false);
            ShowIdle(form, kSlot, kTextInsertBoard);
            ok &= window.Shot(out + "/waiting.png");

            EnableControls(form, true);
            ShowFailed(form, kSlot, kTextFailed);
            ok &= window.Shot(out + "/write-failed.png");

            ShowFailed(form, kSlot, kTextNotSupported);
            ok &= window.Shot(out + "/not-supported.png");

            CFailPromptDlg prompt(kProtocolModbus, 3);
            prompt.show();
            (void)QTest::qWaitForWindowExposed(&prompt);
            ok &= Save(prompt.grab(), out + "/failure-prompt.png");
            prompt.close();

            CAboutDlg about;
            about.show();
            (void)QTest::qWaitForWindowExposed(&about);
            ok &= Save(about.grab(), out + "/about.png");
            about.close();
        }
        {
            // The tool under a dark desktop theme: the form keeps its own colours.
            const QPalette before = QApplication::palette();
            QApplication::setPalette(test::DarkPalette());
            Window window(config);
            ok &= window.Shot(out + "/dark-theme.png");
            QApplication::setPalette(before);
        }
        {
            Window window(config);
            // A form message box: Qt's button text in Chinese.
            QMessageBox box(QMessageBox::Critical, QStringLiteral("错误"),
                            QStringLiteral("错误: 串口未打开!"), QMessageBox::Ok, window.view);
            box.show();
            (void)QTest::qWaitForWindowExposed(&box);
            QTest::qWait(200);
            ok &= Save(box.grab(), out + "/message-box.png");
            box.close();

            // The open-file dialog of "选择位图", in the folder of the logo.
            const std::filesystem::path logos = scratch / "logos";
            std::filesystem::create_directories(logos / "旧标志");
            const std::string logo56 = (logos / "logo-56-byte-header.bmp").string();
            test::BmpRecipe recipe = test::MonoRecipe([](int x, int y) {
                return x == 0 || y == 0 || x == 127 || y == 47 || (x / 4 + y / 4) % 6 == 0;
            });
            recipe.header = test::BmpHeaderKind::kV3;
            test::WriteBytes(logo56, test::BuildBmp(recipe));
            static_cast<QLineEdit*>(window.view->Control(kPathEdit))
                ->setText(QString::fromStdString(logo56));
            QTimer watch;  // the dialog is modal: taken and cancelled from inside its loop
            watch.setInterval(100);
            int looks = 0;
            QObject::connect(&watch, &QTimer::timeout, [&] {
                auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                if (dialog == nullptr || ++looks < 5) return;  // let its list fill
                watch.stop();
                ok &= Save(dialog->grab(), out + "/file-dialog.png");
                dialog->reject();
            });
            watch.start();
            QTest::mouseClick(window.view->Control(kChooseBitmapButton), Qt::LeftButton);

            // That logo, with a 56-byte information header, chosen and previewed.
            window.view->SetFileChooser([logo56] { return QString::fromStdString(logo56); });
            QTest::mouseClick(window.view->Control(kChooseBitmapButton), Qt::LeftButton);
            ok &= window.Shot(out + "/preview-56-byte-header.png");

            // A picture that is no logo bitmap: "转换图片" as it starts, with the
            // options recommended for it, and then with Floyd–Steinberg and the
            // automatic threshold.
            ok &= OnConvertDialog(window, ConvertSample(logos), [&](ConvertPictureDialog* dialog) {
                bool shot = Save(dialog->grab(), out + "/convert-dialog.png");
                dialog->findChild<QComboBox*>(QStringLiteral("dither"))->setCurrentIndex(1);
                dialog->findChild<QCheckBox*>(QStringLiteral("autoThreshold"))->setChecked(true);
                QTest::qWait(200);
                shot &= Save(dialog->grab(), out + "/convert-dialog-dithered.png");
                return shot;
            });
        }
        {
            // Troubles of the bench on the notice line: config.ini's folder is
            // a file, so the logo path cannot be saved, and rows of the record
            // wait for their database.
            Window window(config);
            FormState& form = window.view->Form();
            std::ofstream(scratch / "not-a-dir") << "x";
            form.configPath = (scratch / "not-a-dir" / "config.ini").string();
            SaveSetting(form, kSectionBitmap, kKeyBitmapPath, "/srv/logos/pump-v2.bmp");
            window.view->ShowRecordsTrouble(true);
            ok &= window.Shot(out + "/trouble-notice.png");
            form.configPath = config;
        }
        {
            // Closed during a single write (the switch OFF; no board answers on
            // COM3): the board in hand is finished first, and the form says so.
            Window window(config);
            FormState& form = window.view->Form();
            form.ui.ComboSelectByData(kDisplaySwitchBox, 0);
            OnCbnSelchangeDisplaySwitch(form);
            QTest::mouseClick(window.view->Control(kSingleWriteButton), Qt::LeftButton);
            (void)QTest::qWaitFor([&] { return form.bannerText == kTextWriting; }, 5000);
            window.frame->close();
            ok &= window.Shot(out + "/closing.png");
            (void)QTest::qWaitFor([&] { return !window.frame->isVisible(); }, 30000);
        }
        if (argc == 3) {
            // A production job open, its settings locked and its boards
            // counted; then locked for operator use.
            const std::string jobPath = (scratch / "kunde-7.vjob").string();
            job::Job draft;
            draft.name = "Kunde 7";
            draft.order = "A-2026-118";
            draft.quantity = 250;
            const job::NewJobResult made = job::WriteNewJob(draft, argv[2], jobPath, true);
            {
                Window window(config);
                ok &= made.error == job::NewJobError::kNone && window.view->Jobs().Open(jobPath);
                ok &= window.Shot(out + "/job-open.png");
                window.view->Jobs().Close();
            }
            // Locked for operator use (the engineer's password is asked
            // only to unlock): the window opens with the bench's job.
            ok &= job::SetLockedJob(config, made.sha256);
            {
                Window window(config);
                window.view->Jobs().OpenAtStart(jobPath);
                (void)QTest::qWaitFor([&] { return window.view->Jobs().IsOpen(); }, 10000);
                ok &= window.Shot(out + "/job-locked.png");
            }
            job::SetLockedJob(config, "");
            WriteConfigValue(kSectionJob, kKeyJobPath, config, "");
        }
        {
            // HART saved: the start-up opens COM3 for it and locks baud and address.
            WriteConfigValue("COMM_PARAM", "PROTOCOL", config, "1");
            Window window(config);
            ok &= window.Shot(out + "/hart.png");
        }
    }
    std::filesystem::remove_all(scratch);
    return ok ? 0 : 1;
}
