# The headers precompiled once per build and shared by the targets that use
# them: system headers only (a header of ours would rebuild them all at each
# change). A target takes a shared one with
#   target_precompile_headers(TARGET REUSE_FROM OWNER)
# which needs the same compile flags and definitions as the owner (GCC checks
# and, when they differ, says "-Winvalid-pch" and parses the headers itself).
# -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON builds without any.

# The standard headers that most of our sources include.
set(VELMORA_STD_PCH_HEADERS
    <algorithm> <array> <atomic> <chrono> <cstddef> <cstdint> <cstdio> <cstdlib>
    <cstring> <filesystem> <functional> <memory> <mutex> <optional> <span> <string>
    <string_view> <thread> <utility> <vector>)

# The Qt Widgets headers of the desktop tool and its tests.
set(VELMORA_QT_PCH_HEADERS
    <QAbstractButton> <QApplication> <QColor> <QComboBox> <QDialog> <QEvent> <QFileDialog>
    <QFont> <QFontMetrics> <QImage> <QLabel> <QLineEdit> <QMainWindow> <QMenu>
    <QMessageBox> <QObject> <QPalette> <QPixmap> <QProgressBar> <QPushButton> <QScreen>
    <QString> <QTimer> <QWidget>)
