#pragma once
/// \file
/// What every map, comparison, lens and aberrometry window does alike: open at a size that fits
/// the screen it is on (down to 1280 x 720, its buttons on the screen), and export its picture
/// as a PNG file.

#include <QImage>
#include <QSize>
#include <QString>

#include <functional>

class QWidget;

namespace lumetra::mapdraw {

/// Resizes the window to \p wanted, or to the available area of its screen (the task bar and
/// the window frame left out) where that is smaller, and keeps it inside that area.
void fitToScreen(QWidget* window, const QSize& wanted);

/// Writes the image as PNG through a QSaveFile: an interrupted write leaves any earlier file as
/// it was, and nothing half written. False when the image is empty or the file cannot be written.
bool savePng(const QImage& image, const QString& path);

/// "Exportar PNG...": asks for the file (".png" added when missing), renders and writes it with
/// savePng; says when it could not ("Não foi possível gravar a imagem <what> em: <path>").
/// \p title is the dialog's caption, \p what names the picture ("do mapa", "da comparação").
void exportPngInteractively(QWidget* parent, const QString& title, const QString& what,
                            const std::function<QImage()>& render);

} // namespace lumetra::mapdraw
