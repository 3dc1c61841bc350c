#pragma once
// Grabbing what the X server's screen shows, and telling a painted picture from a blank one.
// Qt only (no test framework), so that the window driver loaded into the program can use it too.

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QRect>
#include <QScreen>
#include <QSet>

#include <algorithm>

namespace lumetra::test {

/// What the screen shows in a rectangle of global coordinates (the root window's picture: the
/// window manager's frames and whatever lies on top included).
inline QImage grabScreen(const QRect& global)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen->grabWindow(0, global.x(), global.y(), global.width(), global.height()).toImage();
}

/// Whether a picture has at least three colours (a blank or black grab has one or two).
inline bool looksPainted(const QImage& image)
{
    QRgb seen[3] = {0, 0, 0};
    int count = 0;
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3) {
            const QRgb c = image.pixel(x, y);
            if (std::find(seen, seen + count, c) == seen + count) {
                seen[count++] = c;
                if (count == 3)
                    return true;
            }
        }
    return false;
}

/// Different colours among every other pixel: a blank or single-colour picture has one or two.
inline int distinctColours(const QImage& image)
{
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            colours.insert(image.pixel(x, y));
    return int(colours.size());
}

} // namespace lumetra::test
