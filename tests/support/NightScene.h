// A colour illustration of the kind a logo is often made from, 480 x 640: a
// night scene dark all over and shaded (a sky lightening towards the hills,
// a disc lit from its upper left, a hill, stars). The fixed threshold of 128
// makes it a blob; its recommended options dither it (Atkinson).
#pragma once

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace velmora::test {

inline QImage NightScene() {
    QImage image(480, 640, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QLinearGradient sky(0, 0, 0, 640);
    sky.setColorAt(0, QColor(16, 22, 60));
    sky.setColorAt(0.75, QColor(70, 40, 100));
    painter.fillRect(image.rect(), sky);
    QRadialGradient disc(QPointF(210, 270), 150);
    disc.setColorAt(0, QColor(235, 120, 60));
    disc.setColorAt(1, QColor(150, 30, 40));
    painter.setBrush(disc);
    painter.drawEllipse(QPointF(240, 300), 130, 130);
    QPainterPath hill(QPointF(0, 520));
    hill.quadTo(240, 420, 480, 520);
    hill.lineTo(480, 640);
    hill.lineTo(0, 640);
    painter.setBrush(QColor(40, 90, 50));
    painter.drawPath(hill);
    painter.setBrush(QColor(250, 220, 90));
    for (const QPointF star : {QPointF(80, 90), QPointF(400, 60), QPointF(380, 170)})
        painter.drawEllipse(star, 8, 8);
    painter.end();
    return image;
}

}  // namespace velmora::test
