#pragma once
// Is the text of a control readable as the screen shows it? The control's area is taken from a
// screenshot; its background is the colour most of the area has, its text the colour that
// stands out most from that background (the solid core of the glyphs), and the two are compared
// by the contrast ratio of the web's accessibility guidelines (1 = the same colour, 21 = black on
// white). Unlike a look at the palette, this sees what style sheets, a window manager and the
// platform's theme made of the control. Header only, with Qt Widgets.

#include <QAbstractButton>
#include <QColor>
#include <QHash>
#include <QImage>
#include <QList>
#include <QRect>
#include <QString>
#include <QWidget>

#include <cmath>

namespace lumetra::test {

/// Below this a button text is not readable: the guidelines' floor for large or bold text, and
/// far above the 1.1 of white text on a light grey button.
inline constexpr double kMinimumTextContrast = 3.0;

inline double relativeLuminance(const QColor& c)
{
    auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

inline double contrastRatio(const QColor& a, const QColor& b)
{
    const double la = relativeLuminance(a), lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

struct TextReadability
{
    QString control; ///< object name, or the text when the control has none
    QString text;
    QColor background;
    QColor foreground;
    double contrast = 1.0;
};

/// Background and text colour of an area of a picture (see the file comment).
inline TextReadability measureTextArea(const QImage& image, const QRect& area)
{
    TextReadability r;
    const QRect inside = area.intersected(image.rect());
    QHash<QRgb, int> counts;
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            ++counts[image.pixel(x, y) | 0xff000000u];
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            r.background = QColor::fromRgb(it.key());
        }
    r.foreground = r.background;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        const double c = contrastRatio(QColor::fromRgb(it.key()), r.background);
        if (c > r.contrast) {
            r.contrast = c;
            r.foreground = QColor::fromRgb(it.key());
        }
    }
    return r;
}

/// Every visible button with a text in a shown window, measured on the picture `shot` whose top
/// left corner lies at `shotOrigin` in global coordinates (grabFrame: the frame's top left).
/// The outer 4 pixels of each button (border, focus frame) are left out.
inline QList<TextReadability> buttonReadability(const QWidget& window, const QImage& shot,
                                                const QPoint& shotOrigin)
{
    QList<TextReadability> out;
    for (QAbstractButton* b : window.findChildren<QAbstractButton*>()) {
        if (!b->isVisible() || b->text().isEmpty() || b->window() != &window)
            continue;
        const QRect global(b->mapToGlobal(QPoint(0, 0)), b->size());
        TextReadability r = measureTextArea(shot, global.translated(-shotOrigin).adjusted(4, 4, -4, -4));
        r.text = b->text();
        r.control = b->objectName().isEmpty() ? b->text() : b->objectName();
        out << r;
    }
    return out;
}

/// The buttons of the list whose text is not readable, as "name: 1.12 (#ffffff on #f2f2f2)".
inline QStringList unreadable(const QList<TextReadability>& measured, double minimum = kMinimumTextContrast)
{
    QStringList bad;
    for (const TextReadability& r : measured)
        if (r.contrast < minimum)
            bad << QStringLiteral("%1: %2 (%3 on %4)")
                       .arg(r.control)
                       .arg(r.contrast, 0, 'f', 2)
                       .arg(r.foreground.name(), r.background.name());
    return bad;
}

} // namespace lumetra::test
