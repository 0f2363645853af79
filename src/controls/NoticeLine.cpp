#include "controls/NoticeLine.h"

#include <QPalette>

#include "controls/WinColour.h"

namespace velmora {

namespace {
constexpr unsigned kNoticeColour = 0x0000FF;  // the red of a failed write
constexpr const char* kSeparator = "；";
}  // namespace

NoticeLine::NoticeLine(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QPalette p = palette();
    p.setColor(QPalette::WindowText, FromWinColour(kNoticeColour));
    setPalette(p);
    hide();
}

void NoticeLine::Set(Topic topic, const QString& text) {
    texts_[static_cast<std::size_t>(topic)] = text;
    QStringList shown;
    for (const QString& each : texts_)
        if (!each.isEmpty()) shown << each;
    const QString line = shown.join(QString::fromUtf8(kSeparator));
    setText(line);
    // The whole text in the tool tip, should a long path not fit.
    setToolTip(line);
    setVisible(!line.isEmpty());
}

}  // namespace velmora
