#pragma once
/// \file
/// The pictures of the program's windows, drawn with QPainter so that no binary artwork has to
/// be kept in the tree. Each is drawn once and cached.

#include <QImage>
#include <QPixmap>

namespace lumetra::pictures {

/// Full-size background of the main window (800 × 600): the Lumetra name over a calm clinical
/// design of Placido rings.
QPixmap mainBackground();
/// The 16 × 16 tick of the start-up steps.
QPixmap tick();
/// The 30 × 30 picture of the wait window.
QPixmap wait();
/// The 96 × 96 emblem of the about window.
QPixmap emblem();
/// The 24 × 24 picture of a map button whose module brings none (hot and normal alike).
QImage defaultMapButton();

} // namespace lumetra::pictures
