// The main form: dialog 101 as a Qt widget. Its controls carry their dialog
// ids as object names. It owns the form state that the write machinery works
// on and hands every command and change to the core.
#pragma once

#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <functional>
#include <memory>

#include "controls/DialogUnits.h"
#include "form/QtFormSeam.h"
#include "platform/Thread.h"
#include "write/FormState.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QTimer;
#include "text/Tr.h"

namespace velmora {

class CColorGroupBox;
class CColorStaticST;
class JobControl;
class NoticeLine;

// The dialog's size in dialog units.
inline constexpr int kFormWidthUnits = 426;
inline constexpr int kFormHeightUnits = 280;
// The logo command's button, and the title of the file dialog it opens.
inline constexpr const char* kChooseBitmapText = N_("选择位图");

class CTolvaneView : public QWidget {
    Q_OBJECT

  public:
    CTolvaneView(modbus::CAsyncSerialPort& modbusPort, hart::tagHartComm& hartPort,
                 QWidget* parent = nullptr);
    ~CTolvaneView() override;

    // Start-up in its fixed order: settings path, parameter lists and saved
    // protocol, saved logo path, the port start-up worker, colours and fonts,
    // background picture, saved logo. The settings live where InitConfigPath
    // says unless Form().configPath (and moduleDir, where "backgrnd.jpg" is looked
    // up) were set before.
    void OnInitialUpdate();

    // Places and loads "backgrnd.jpg" (BMP data) from beside the executable,
    // else from the installed data directory.
    void ShowBackgroundPicture();
    // Shows the picture at path under "通讯参数", three times as high and as
    // wide as the frame of the background picture leaves room for.
    void ShowLogoPreview(const QString& path);
    // Shows a logo picture the same way; with none, hides the preview.
    void ShowLogoPicture(const BmpPicture* picture);

    // A close request for the window. Any box or menu that is up is answered
    // as the operator would (OpenBoxes.h), and no box comes up any more. True
    // when it may close now: no worker uses the form. Otherwise the first
    // request starts the closing: the form takes no more input, the automatic
    // run ends after the board in hand, and once no worker runs the form
    // closes its window itself. Later requests change nothing.
    bool ReadyToClose();

    // The window is going away: stops the automatic worker and waits, with
    // the event pump, until no worker uses the form any more.
    void OnDestroy();

    // Whether config.ini took a choice just saved: while the settings cannot
    // be saved the notice line says so, and standard error as it begins.
    void ShowSettingsSaved(bool saved, const std::string& configPath);
    // Whether rows of the record of boards wait because a database cannot be
    // written: the notice line says so while they do.
    void ShowRecordsTrouble(bool troubled);
    // Why the chosen port could not be opened, with its device: on the notice
    // line until a port opens (empty text).
    void ShowPortTrouble(const QString& text);
    NoticeLine* Notices() const { return notices_; }
    // Every text of the form, its menus and its job in the language now
    // chosen (text/Language.h); the banner keeps its colour.
    void Retranslate();

    FormState& Form() { return form_; }
    // The production job: the 作业 menu, its locks and its count.
    JobControl& Jobs() { return *jobs_; }
    QtFormSeam& Seam() { return seam_; }
    const DialogUnits& Units() const { return units_; }
    QWidget* Control(int id) const;
    CColorStaticST* Banner() const { return banner_; }
    // True once the port start-up worker has done its pass.
    bool StartupFinished() const { return startupWorker_.Finished(); }

    // Asks the operator for the logo file; empty when cancelled. The open-file
    // dialog unless replaced.
    void SetFileChooser(std::function<QString()> chooser) { chooseFile_ = std::move(chooser); }
    // Asks where "转换图片" saves its result when the picture's folder cannot
    // take it; Qt's save dialog unless replaced.
    void SetSaveChooser(std::function<QString(const QString& suggested)> chooser) {
        chooseSave_ = std::move(chooser);
    }

    // The three-entry "编辑" menu of the form, built on demand.
    QMenu* ContextMenu();

  protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void CreateControls();
    void ConnectHandlers();
    void ChooseBitmap();
    void TakeLogoFile(const QString& path);
    void ConvertAndTake(const QString& path);
    void OnPathEdited();
    QString ChooseFileInLogoFolder();
    QRect BandRect(int height) const;
    void BeginClosing();
    bool WorkersDone() const;

    QtFormSeam seam_;
    FormState form_;
    std::unique_ptr<JobControl> jobs_;  // goes before the form whose runs it watches
    DialogUnits units_;
    platform::Thread startupWorker_;
    std::function<QString()> chooseFile_;
    std::function<QString(const QString&)> chooseSave_;
    bool destroyed_ = false;

    QLabel* logoPreview_ = nullptr;         // 1000
    QLabel* backgroundPicture_ = nullptr;   // 1001
    CColorStaticST* banner_ = nullptr;      // 1015
    CColorStaticST* counter_ = nullptr;     // 1007
    CColorGroupBox* commGroup_ = nullptr;   // 1008
    CColorGroupBox* writeGroup_ = nullptr;  // 1009
    NoticeLine* notices_ = nullptr;         // below "写入控制"
    QMenu* contextMenu_ = nullptr;
    QTimer* closeWatch_ = nullptr;  // closes the window once the workers are done
};

}  // namespace velmora
