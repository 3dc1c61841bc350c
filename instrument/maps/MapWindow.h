#pragma once
/// \file
/// The map window a map module opens over its caller: the colour map with its bar, the
/// patient data, the simulated keratometry, the value under the cursor, the capture images,
/// the scale and overlay switches and the PNG export. A thin shell over MapPresentation.

#include "MapPresentation.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;

namespace lumetra::mapdraw {
class ColourBarWidget;
class MapView;
} // namespace lumetra::mapdraw

namespace lumetra::maps {

class MapWindow : public QDialog
{
    Q_OBJECT
public:
    MapWindow(MapPresentation presentation, QWidget* parent);

    const MapPresentation& presentation() const { return m_p; }
    /// Switches scale or step (the two lists of the window follow).
    void setScaleChoice(const ScaleChoice& choice);
    /// Writes the shown map as a PNG page; false when the file cannot be written.
    bool exportPng(const QString& path) const;
    /// Closes the window after \p ms milliseconds (tests; LUMETRA_AUTOCLOSE_MS).
    void closeAfter(int ms);

private:
    void buildLayout();
    void applyPresentation();
    void scaleListsChanged();
    void overlaysChanged();
    void exportClicked();

    MapPresentation m_p;
    mapdraw::MapView* m_map = nullptr;
    mapdraw::ColourBarWidget* m_bar = nullptr;
    QComboBox* m_scaleKind = nullptr;
    QComboBox* m_step = nullptr;
    QCheckBox* m_grid = nullptr;
    QCheckBox* m_points = nullptr;
    QCheckBox* m_shifted = nullptr;
    QLabel* m_cursor = nullptr;
    QLabel* m_scaleText = nullptr;
    bool m_updating = false;
};

} // namespace lumetra::maps
