#include "Pictures.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace lumetra::pictures {

namespace {

const QColor kDeepBlue(0x1f, 0x4e, 0x79);
const QColor kTeal(0x2a, 0x9d, 0x8f);
const QColor kMist(0xee, 0xf4, 0xf8);

// The emblem: concentric rings as the cone projects them, a reflection highlight off centre.
void drawRings(QPainter& p, QPointF centre, qreal radius, int rings, qreal opacity)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(opacity);
    QRadialGradient glow(centre, radius);
    glow.setColorAt(0.0, QColor(255, 255, 255, 230));
    glow.setColorAt(1.0, QColor(200, 225, 240, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(centre, radius, radius);
    for (int i = 1; i <= rings; ++i) {
        const qreal r = radius * i / (rings + 0.5);
        QColor c = (i % 2) ? kDeepBlue : kTeal;
        c.setAlphaF(0.25 + 0.6 * (1.0 - qreal(i) / rings));
        p.setPen(QPen(c, radius / (rings * 4.0) + 0.6));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(centre, r, r);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 200));
    p.drawEllipse(centre + QPointF(-radius * 0.25, -radius * 0.25), radius * 0.08, radius * 0.08);
    p.restore();
}

QPixmap drawMainBackground()
{
    QImage img(800, 600, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 800, 600);
    sky.setColorAt(0.0, QColor(0xfb, 0xfd, 0xfe));
    sky.setColorAt(1.0, QColor(0xdd, 0xea, 0xf2));
    p.fillRect(img.rect(), sky);

    // The left band that carries the buttons.
    QLinearGradient band(0, 0, 250, 0);
    band.setColorAt(0.0, kDeepBlue);
    band.setColorAt(1.0, QColor(0x26, 0x5f, 0x8e));
    p.fillRect(QRect(0, 0, 250, 600), band);
    p.setPen(QPen(QColor(255, 255, 255, 60), 1));
    p.drawLine(249, 0, 249, 600);

    drawRings(p, QPointF(560, 262), 200, 16, 1.0);

    QFont title(QStringLiteral("DejaVu Sans"), 44, QFont::Bold);
    title.setLetterSpacing(QFont::PercentageSpacing, 106);
    p.setFont(title);
    p.setPen(kDeepBlue);
    p.drawText(QRect(270, 490, 520, 64), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("Lumetra"));
    QFont sub(QStringLiteral("DejaVu Sans"), 12);
    p.setFont(sub);
    p.setPen(kTeal.darker(120));
    p.drawText(QRect(270, 550, 520, 24), Qt::AlignRight | Qt::AlignVCenter,
               QStringLiteral("Topografia corneana"));

    // A small emblem and the name at the head of the button band.
    drawRings(p, QPointF(48, 52), 30, 6, 0.95);
    QFont small(QStringLiteral("DejaVu Sans"), 18, QFont::Bold);
    p.setFont(small);
    p.setPen(Qt::white);
    p.drawText(QRect(86, 30, 160, 44), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Lumetra"));
    p.end();
    return QPixmap::fromImage(img);
}

QPixmap drawTick()
{
    QImage img(16, 16, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(kTeal);
    p.drawEllipse(QRectF(0.5, 0.5, 15, 15));
    QPainterPath mark;
    mark.moveTo(4, 8.5);
    mark.lineTo(7, 11.5);
    mark.lineTo(12, 5);
    p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(mark);
    p.end();
    return QPixmap::fromImage(img);
}

QPixmap drawWait()
{
    QImage img(30, 30, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kDeepBlue, 2));
    p.setBrush(kMist);
    p.drawEllipse(QRectF(2, 2, 26, 26));
    p.setPen(QPen(kTeal, 2.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(15, 15), QPointF(15, 7));
    p.drawLine(QPointF(15, 15), QPointF(21, 18));
    p.end();
    return QPixmap::fromImage(img);
}

QPixmap drawEmblem()
{
    QImage img(96, 96, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    QLinearGradient back(0, 0, 96, 96);
    back.setColorAt(0, kDeepBlue);
    back.setColorAt(1, kTeal);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(back);
    p.drawRoundedRect(QRectF(0, 0, 96, 96), 14, 14);
    drawRings(p, QPointF(48, 48), 40, 8, 1.0);
    p.end();
    return QPixmap::fromImage(img);
}

QImage drawDefaultMapButton()
{
    QImage img(24, 24, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QConicalGradient scale(12, 12, 90);
    scale.setColorAt(0.0, QColor(0xd7, 0x30, 0x27));
    scale.setColorAt(0.33, QColor(0xfe, 0xe0, 0x8b));
    scale.setColorAt(0.66, QColor(0x1a, 0x98, 0x50));
    scale.setColorAt(1.0, QColor(0xd7, 0x30, 0x27));
    p.setPen(QPen(kDeepBlue, 1));
    p.setBrush(scale);
    p.drawEllipse(QRectF(2, 2, 20, 20));
    p.end();
    return img;
}

} // namespace

// Drawn on first use and kept: the windows ask for them on every paint.
QPixmap mainBackground()
{
    static const QPixmap cached = drawMainBackground();
    return cached;
}
QPixmap tick()
{
    static const QPixmap cached = drawTick();
    return cached;
}
QPixmap wait()
{
    static const QPixmap cached = drawWait();
    return cached;
}
QPixmap emblem()
{
    static const QPixmap cached = drawEmblem();
    return cached;
}
QImage defaultMapButton()
{
    static const QImage cached = drawDefaultMapButton();
    return cached;
}

} // namespace lumetra::pictures
