// The gang window's form: the shared choices on top (protocol, baud, address,
// display switch, logo with its preview, as the main form offers them), then
// one tile per station, 2 rows of 4, and "全部开始" / "全部停止". Each station
// is a velmora-cli process of its own (StationRunner.h).
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "gang/LostBoard.h"
#include "job/JobFile.h"
#include "text/Tr.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace velmora {

struct BmpPicture;
class NoticeLine;
class StationRunner;
class StationTile;

inline constexpr int kStationCount = 16;
inline constexpr int kStationColumns = 4;
inline constexpr const char* kGangCaption = N_("Velmora V2.0 多工位");
inline constexpr const char* kTextStartAll = N_("全部开始");
inline constexpr const char* kTextStopAll = N_("全部停止");
// A port chosen in two tiles: COM%1 and the other tile's number.
inline constexpr const char* kTextPortTwice = N_("COM%1 已被工位 %2 选用，请选择其他串口！");
// A station started while others write, after the logo file changed on disk.
inline constexpr const char* kTextLogoChangedWhileRunning =
    N_("位图文件已被更改，与正在写入的位图不同。\n请全部停止后再开始，以写入新的位图。");

class GangView : public QWidget {
    Q_OBJECT

  public:
    explicit GangView(QWidget* parent = nullptr);
    ~GangView() override;  // stations still running are ended

    // Where config.ini is; InitConfigPath's place unless set before
    // OnInitialUpdate.
    void SetConfigPath(const std::string& path) { configPath_ = path; }
    // The stations' program: velmora-cli beside this executable unless set.
    void SetStationProgram(const QString& program) { program_ = program; }
    // Asks the operator for the logo file; empty when cancelled.
    void SetFileChooser(std::function<QString()> chooser) { chooseFile_ = std::move(chooser); }
    void SetStopWaitMs(int ms);

    // velmora --gang --job FILE: every station writes that production job.
    // Before OnInitialUpdate. A bench locked for operator use takes its job
    // (the one config.ini names) without being told.
    void SetJob(const std::string& path) { jobPath_ = path; }

    // Start-up: the saved protocol, logo and station ports, the port lists;
    // with a job, its settings and logo, locked, and its count.
    void OnInitialUpdate();

    // "Velmora V2.0 多工位", with the job's name and short code when there is one.
    QString Caption() const;
    // The job the stations write; null without one.
    const job::JobRead* Job() const { return job_ ? &*job_ : nullptr; }
    // The job's boards: the record's when the window opened, and every
    // station's since.
    long long JobWritten() const;
    QLabel* JobLine() const { return jobLine_; }

    // A station's start (index 0..7): the shared choices and its port are
    // checked first, each refusal in a box, and nothing starts on a refusal.
    void StartStation(int index);
    void StopStation(int index);
    // Every tile with a port that is not running; every station running.
    void StartAll();
    void StopAll();
    bool AnyActive() const;

    // A close request: true when the window may close now (no station runs).
    // Otherwise the first request starts the closing: no more input, every
    // station finishes the board in hand, then the form closes its window.
    // Later requests change nothing.
    bool ReadyToClose();
    bool Closing() const { return closing_; }

    StationTile* Tile(int index) const { return tiles_[index]; }
    StationRunner* Runner(int index) const { return runners_[index]; }
    QComboBox* ProtocolBox() const { return protocolBox_; }
    QComboBox* BaudBox() const { return baudBox_; }
    QLineEdit* AddressEdit() const { return addressEdit_; }
    QComboBox* SwitchBox() const { return switchBox_; }
    QLineEdit* PathEdit() const { return pathEdit_; }
    QLabel* LogoPreview() const { return logoPreview_; }
    QPushButton* StartAllButton() const { return startAll_; }
    QPushButton* StopAllButton() const { return stopAll_; }
    NoticeLine* Notices() const { return notices_; }

  private:
    void CreateControls();
    void ShowProtocolDefaults();
    // The operator's choice of protocol: its defaults shown, and saved.
    void OnProtocolChosen();
    // Saves a choice in config.ini; the notice line tells when it cannot.
    void SaveChoice(const char* section, const std::string& key, const std::string& value);
    void ChooseBitmap();
    void ShowPreviewOf(const QString& path);
    void ShowPreview(const BmpPicture* picture);
    // The shared choices are locked while any station runs (and for good once
    // the window closes), as the main form locks its controls during a write.
    void LockSharedChoices();
    void ListPorts(int index);
    void SavePort(int index);
    void Refuse(const QString& text);
    // What every station is started with: the velmora-cli options of the
    // shared choices, and the same as a setup (the port aside).
    struct SharedChoices {
        QStringList args;
        gang::StationSetup setup;
    };
    // The shared choices, checked; nothing (and the refusal shown) when they
    // cannot be used.
    std::optional<SharedChoices> SharedArgs();
    // Whether the tile's port is free of every other tile that runs or is
    // about to start; shows the refusal when not.
    bool PortAvailable(int index, const std::array<bool, kStationCount>& starting);
    void Launch(int index, const SharedChoices& shared);
    void OnStationFinished();
    // The job from jobPath_: read and checked, its values in the shared
    // choices, locked there. A refused job is said, and none is taken.
    void TakeJob();
    // Before stations start: the job not finished, its code given where it
    // asks for one. Tells the operator why not.
    bool JobAllowsStart();
    // After each station's change: the count line, the count kept where no
    // record keeps it, and every station stopped once the quantity is made.
    void OnJobProgress();

    std::string configPath_;
    std::string jobPath_;
    std::optional<job::JobRead> job_;
    long long jobBefore_ = 0;   // the job's boards when the window took it
    long long jobKept_ = -1;    // the count last kept (no record), -1: none yet
    std::string jobCode_;       // the short code the operator gave, when asked
    bool jobStopping_ = false;  // the quantity is made: every station stops
    QString program_;
    std::function<QString()> chooseFile_;
    bool closing_ = false;
    // The SHA-256 of the logo frame the running stations write (each is
    // started with it and refuses any other); empty while none runs.
    std::string runLogoSha256_;
    // Records the boards that stations lose in their middle.
    std::unique_ptr<gang::LostBoardRecorder> lostBoards_;

    QGroupBox* sharedGroup_ = nullptr;
    QComboBox* protocolBox_ = nullptr;
    QComboBox* baudBox_ = nullptr;
    QLineEdit* addressEdit_ = nullptr;
    QComboBox* switchBox_ = nullptr;
    QLineEdit* pathEdit_ = nullptr;
    QPushButton* chooseBitmap_ = nullptr;
    QLabel* logoPreview_ = nullptr;
    QPushButton* startAll_ = nullptr;
    QPushButton* stopAll_ = nullptr;
    NoticeLine* notices_ = nullptr;
    QLabel* jobLine_ = nullptr;  // "本作业已写入 N / 数量", with a job
    std::array<StationTile*, kStationCount> tiles_{};
    std::array<StationRunner*, kStationCount> runners_{};
};

}  // namespace velmora
