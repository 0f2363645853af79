#include "gangview/StationTile.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "controls/CColorStaticST.h"
#include "controls/FormPalette.h"
#include "controls/QtText.h"
#include "controls/RefreshedComboBox.h"
#include "controls/WinColour.h"
#include "gang/StationState.h"
#include "text/Tr.h"
#include "write/StatusPanel.h"

namespace velmora {

namespace {

// The main form's look before its first write: purple text on light grey.
constexpr unsigned kDesignText = 0x963296;
constexpr unsigned kDesignBack = 0xC8C8C8;
// The banner's font: the status panel's face, sized for a tile.
constexpr int kTileBannerHeight = 22;
// Low enough that four rows of tiles fit a 1280 x 1024 screen.
constexpr int kBannerMinHeight = 48;
constexpr int kTileSpacing = 4;
// Room between the banner's text and its coloured edge; a long line wraps
// inside it.
constexpr int kBannerMargin = 8;

QString DurationText(const std::optional<std::int64_t>& ms) {
    if (!ms) return QStringLiteral("—");
    return QString::number(static_cast<double>(*ms) / 1000.0, 'f', 1) + QTr(" 秒");
}

}  // namespace

StationTile::StationTile(int number, QWidget* parent)
    : QFrame(parent),
      comBox_(new RefreshedComboBox(this)),
      banner_(new CColorStaticST(this)),
      note_(new QLabel(this)),
      progress_(new QProgressBar(this)),
      counters_(new QLabel(this)),
      button_(new QPushButton(QTr(kTextStart), this)) {
    setObjectName(QStringLiteral("station%1").arg(number));
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setAutoFillBackground(true);

    auto* title = new QLabel(QTr("工位 %1").arg(number), this);
    QFont titleFont = title->font();
    titleFont.setBold(true);
    title->setFont(titleFont);
    comBox_->setObjectName(QStringLiteral("com"));
    comBox_->addItem(QTr(kTextUnused), 0);
    auto* top = new QHBoxLayout;
    top->addWidget(title);
    top->addStretch();
    top->addWidget(new QLabel(QTr("COM："), this));
    top->addWidget(comBox_);

    banner_->setObjectName(QStringLiteral("banner"));
    banner_->setAlignment(Qt::AlignCenter);
    banner_->setWordWrap(true);
    banner_->setMargin(kBannerMargin);
    banner_->setMinimumHeight(kBannerMinHeight);
    banner_->CreateTextFont(kTileBannerHeight);
    banner_->SetBackColour(kDesignBack);
    banner_->SetTextColour(kDesignText);

    note_->setObjectName(QStringLiteral("note"));
    note_->setWordWrap(true);
    note_->setAlignment(Qt::AlignCenter);
    QFont noteFont = note_->font();
    noteFont.setBold(true);
    note_->setFont(noteFont);

    progress_->setObjectName(QStringLiteral("progress"));
    progress_->setTextVisible(false);
    progress_->setRange(0, 13);
    progress_->setValue(0);

    counters_->setObjectName(QStringLiteral("counters"));
    button_->setObjectName(QStringLiteral("button"));

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(kTileSpacing);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->addLayout(top);
    layout->addWidget(banner_, 1);
    layout->addWidget(note_);
    layout->addWidget(progress_);
    layout->addWidget(counters_);
    layout->addWidget(button_);

    connect(button_, &QPushButton::clicked, this, [this] {
        if (active_)
            emit StopPressed();
        else
            emit StartPressed();
    });
    connect(comBox_, &QComboBox::activated, this, [this] { emit PortChosen(); });
    connect(comBox_, &QComboBox::currentIndexChanged, this,
            [this] { comBox_->setToolTip(comBox_->currentData(Qt::ToolTipRole).toString()); });
    Show(gang::StationState());
}

int StationTile::ComNumber() const {
    return comBox_->currentData().toInt();
}

void StationTile::ListPorts(const std::vector<int>& ports, int comNumber) {
    const QSignalBlocker quiet(comBox_);
    comBox_->clear();
    comBox_->addItem(QTr(kTextUnused), 0);
    bool listed = false;
    for (const int port : ports) {
        comBox_->addItem(QStringLiteral("COM%1").arg(port), port);
        listed = listed || port == comNumber;
    }
    // A chosen port that is not free now (unplugged, or taken by another
    // program) stays chosen: the station says so when it starts.
    if (comNumber > 0 && !listed)
        comBox_->addItem(QStringLiteral("COM%1").arg(comNumber), comNumber);
    comBox_->setCurrentIndex(comBox_->findData(comNumber));
}

void StationTile::Show(const gang::StationState& state) {
    active_ = state.Active();
    const std::optional<BannerState> banner = state.Banner();
    if (banner && !state.Faulted()) {
        banner_->SetBackColour(BannerColour(*banner));
        banner_->SetTextColour(0x000000);
        banner_->setText(
            QString::fromStdString(BannerLayoutText(text::ShownText(state.BannerText()))));
    } else {
        // Before the first start, and after a fault, which the banner then
        // tells in the form's design look.
        banner_->SetBackColour(kDesignBack);
        banner_->SetTextColour(kDesignText);
        // A fault's cause goes on a line of its own ("工位无法启动：" above
        // "COM9 无法打开"), not wherever the tile's width cuts the note.
        const std::string note = state.Faulted() ? state.Note() : gang::kTextNotStarted;
        const std::string colon = "：";
        const std::size_t at = note.find(colon);
        if (at == std::string::npos) {
            banner_->setText(QString::fromStdString(text::ShownText(note)));
        } else {
            banner_->setText(QString::fromStdString(text::ShownText(note.substr(0, at))) +
                             QTr("：") + QStringLiteral("\n") +
                             QString::fromStdString(note.substr(at + colon.size())));
        }
    }
    // A failed board turns the whole tile red, its prompt inside, until the
    // next board starts.
    const bool failed = state.BoardFailed() && !state.Faulted();
    QPalette tilePalette = FormPalette();
    if (failed) {
        tilePalette.setColor(QPalette::Window, FromWinColour(BannerColour(BannerState::Failed)));
        tilePalette.setColor(QPalette::WindowText, Qt::white);
    }
    setPalette(tilePalette);

    const QString note =
        state.Faulted() ? QString() : QString::fromStdString(text::ShownText(state.Note()));
    note_->setText(note);
    note_->setVisible(!note.isEmpty());

    // A progress bar paints itself at once on each new value, and sixteen of
    // them did so with every block; here it is painted with the rest of the
    // window when the event loop next comes round.
    progress_->setUpdatesEnabled(false);
    progress_->setRange(0, state.ProgressMax() > 0 ? state.ProgressMax() : 13);
    progress_->setValue(state.Progress());
    progress_->setUpdatesEnabled(true);
    counters_->setText(QTr("已写入：%1    失败：%2    上块用时：%3")
                           .arg(state.Written())
                           .arg(state.Failed())
                           .arg(DurationText(state.LastDurationMs())));
    button_->setText(QTr(active_ ? kTextStop : kTextStart));
    // A stop asked for stays asked for: the button waits for the station.
    button_->setEnabled(inputEnabled_ &&
                        (!active_ || state.Phase() == gang::StationPhase::Running));
    comBox_->setEnabled(inputEnabled_ && !active_);
}

void StationTile::SetInputEnabled(bool enabled) {
    inputEnabled_ = enabled;
    if (!enabled) {
        button_->setEnabled(false);
        comBox_->setEnabled(false);
    }
}

}  // namespace velmora
