// The tile of one station in the gang window: its COM port, its banner in the
// colours and texts of the main form's status panel, its progress, its
// counters, the duration of its last board and its own start / stop button.
// A failed board turns the tile red with the failure prompt inside it.
#pragma once

#include <QFrame>

#include "text/Tr.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace velmora {

namespace gang {
class StationState;
}
class CColorStaticST;
class RefreshedComboBox;

inline constexpr const char* kTextStart = N_("开始");
inline constexpr const char* kTextStop = N_("停止");
// The COM box's entry for a tile without a station.
inline constexpr const char* kTextUnused = N_("（未用）");

class StationTile : public QFrame {
    Q_OBJECT

  public:
    // number: 1..8, as the tile is titled ("工位 1").
    StationTile(int number, QWidget* parent = nullptr);

    // The COM number chosen in the box; 0 for none.
    int ComNumber() const;
    // Lists the ports in the box (keeping the chosen one) and chooses
    // comNumber when it is listed.
    void ListPorts(const std::vector<int>& ports, int comNumber);

    // Draws the station's state. active: the station runs (the COM box is
    // then locked and the button stops it).
    void Show(const gang::StationState& state);
    // Whether the operator may use the tile (off while the window closes).
    void SetInputEnabled(bool enabled);

    RefreshedComboBox* ComBox() const { return comBox_; }
    QPushButton* Button() const { return button_; }
    CColorStaticST* Banner() const { return banner_; }
    QLabel* NoteLine() const { return note_; }
    QLabel* Counters() const { return counters_; }

  signals:
    // The operator pressed the tile's button: start or stop, as it says.
    void StartPressed();
    void StopPressed();
    // The operator chose another port.
    void PortChosen();

  private:
    bool active_ = false;
    bool inputEnabled_ = true;
    RefreshedComboBox* comBox_;
    CColorStaticST* banner_;
    QLabel* note_;
    QProgressBar* progress_;
    QLabel* counters_;
    QPushButton* button_;
};

}  // namespace velmora
