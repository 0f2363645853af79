// The production job of the main window: the 作业 menu, the settings an open
// job locks, the line that counts its boards, the confirmation code asked
// before its first board, and operator mode. The job's path is kept in
// config.ini, and the job is read and checked again at every start.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "job/JobFile.h"
#include "job/JobQuantity.h"
#include "text/Tr.h"

class QAction;
class QLabel;
class QMenu;
class QTimer;

namespace velmora {

class CTolvaneView;

inline constexpr const char* kMainCaption = "Velmora V2.0";
inline constexpr const char* kJobMenuTitle = N_("作业");

class JobControl : public QObject {
    Q_OBJECT

  public:
    explicit JobControl(CTolvaneView& view);
    ~JobControl() override;

    // The 作业 menu: 新建作业…, 打开作业…, 关闭作业, 锁定为操作员模式, 解除锁定….
    QMenu* Menu() const { return menu_; }
    QAction* Action(const char* text) const;
    // "本作业已写入 N / 数量" under the preview; hidden without a job.
    QLabel* CountLine() const { return countLine_; }
    // "Velmora V2.0", or "Velmora V2.0 - 作业: NAME (3FA2-91C0)".
    QString Caption() const;
    // The caption and the count line in the language now chosen.
    void Retranslate();

    // At start-up, once the settings' place is known: reads the operator
    // lock, and opens path, or when empty the job config.ini names, once the
    // port start-up worker is done. Writes wait for it.
    void OpenAtStart(const std::string& path);

    // The menu's commands; each tells the operator why it refuses, and
    // returns whether it did what it was asked.
    bool Open(const std::string& path);
    bool Close();
    bool New();
    bool Lock();
    bool Unlock();

    // Before a write: whether it may start, asking for the short code where
    // the job wants it first. Tells the operator why not.
    bool AllowsWrite();

    bool IsOpen() const { return open_.has_value(); }
    bool Locked() const;
    const job::JobRead* OpenJob() const { return open_ ? &*open_ : nullptr; }
    long long Written() const;

    // The dialogs of the commands, replaceable (the tests answer them).
    void SetJobChooser(std::function<QString()> chooser) { chooseJob_ = std::move(chooser); }
    void SetSaveChooser(std::function<QString(const QString&)> chooser) {
        chooseSave_ = std::move(chooser);
    }

  private:
    void Refuse(const std::string& text);
    void ShowState();
    // The count line alone, as the boards come (a timer).
    void ShowCount();
    void ApplySettings(const job::Job& job);
    void Forget();
    std::optional<QString> AskText(const QString& title, const QString& label, bool secret);

    CTolvaneView& view_;
    QMenu* menu_;
    QLabel* countLine_;
    QTimer* refresh_;
    QTimer* startWait_;
    std::optional<job::JobRead> open_;
    std::string openPath_;
    std::unique_ptr<job::JobQuantity> quantity_;
    std::string lockedSha256_;  // the job the bench is locked to; empty: not locked
    bool confirmed_ = false;
    bool opening_ = false;  // the start-up's job waits for the port worker
    std::function<QString()> chooseJob_;
    std::function<QString(const QString&)> chooseSave_;
};

}  // namespace velmora
