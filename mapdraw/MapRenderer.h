#pragma once
/// \file
/// Drawing of a polar grid as a colour-coded corneal map, and of what goes over and beside it
/// (scale grid, keratometry meridians, point keratometry, colour bar). Everything draws into
/// QImage/QPainter, so it runs under QGuiApplication alone (mini map, exports, tests); text
/// needs a QGuiApplication for its fonts, the colour map itself does not.

#include "ColourScale.h"
#include "PolarGrid.h"

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRectF>

class QPainter;

namespace lumetra::mapdraw {

/// Where the map lies in an image: the corneal centre in pixels and the scale. Image units
/// are those of the grid (sample k = k units from the centre); x to the examiner's right,
/// y upwards.
struct MapFrame
{
    QPointF centre_px;
    double pixelsPerUnit = 1.0;
    double radius_units = kOuterSample; ///< radius of the drawn disc

    /// The largest disc of \p radius_units that fits centred in \p area.
    static MapFrame fit(const QRectF& area, double radius_units = kOuterSample);
    QPointF toPixel(double x_units, double y_units) const;
    /// Pixel (as a point inside the pixel grid, e.g. pixel centre + 0.5) to image units.
    QPointF toUnits(const QPointF& px) const;
    /// Pixel position of a point at \p radius_units along the drawing angle \p angle_deg.
    QPointF polarToPixel(double radius_units, double angle_deg) const;
};

/// Fills an image of \p size: each pixel inside the disc with the colour of the band of the
/// grid's smooth value at its centre; pixels without a value (outside the data) with
/// \p background.
QImage renderColourMap(const PolarGrid& grid, const ColourScale& scale, const QSize& size,
                       const MapFrame& frame, const QColor& background = Qt::white);

struct MapOverlay
{
    double mmPerUnit = 0.02;      ///< CorrectionFactor: millimetres per image unit
    bool grid = true;             ///< rings every millimetre, meridians every 30°
    bool angleLabels = true;      ///< clinical angles around the disc
    bool keratometryAxes = false; ///< steep and flat meridians of the keratometry
    int steepAxis_deg = 0;
    int flatAxis_deg = 90;
    bool pointKeratometry = false; ///< power values at the 3, 5 and 7 mm zones
    QColor pointColour = Qt::black;
};

/// Draws the overlays that are switched on. Text is drawn only when a QGuiApplication exists.
void drawOverlays(QPainter& painter, const MapFrame& frame, const PolarGrid& grid, const ColourScale& scale,
                  const MapOverlay& overlay);

/// A vertical colour bar: the highest band at the top, each labelled with its lower bound,
/// the unit and the scale's name above it.
void drawColourBar(QPainter& painter, const QRectF& area, const ColourScale& scale);

/// Radius of the disc a map is drawn in: the data's outer edge rounded up to the next half
/// millimetre (at least 1 mm, at most the grid's 300 units), so the map fills its disc.
double displayRadius_units(const PolarGrid& grid, double mmPerUnit);

/// The map (disc filling the height) with its overlays and the colour bar to its right, on
/// white: the picture of one map as the mini map, exports and benchmarks use it.
QImage renderMapPanel(const PolarGrid& grid, const ColourScale& scale, const MapOverlay& overlay,
                      const QSize& size);
/// The frame renderMapPanel draws the disc in, for a panel of \p size (with room for the
/// angle labels when they are drawn).
MapFrame panelFrame(const QSize& size, bool angleLabels = true, double radius_units = kOuterSample);

/// The value under a pixel, in words ("2.40 mm  135°  44.25 D"); empty outside the data.
QString describePoint(const PolarGrid& grid, const ColourScale& scale, const MapFrame& frame,
                      const QPointF& px, double mmPerUnit);

/// True when text can be drawn (a QGuiApplication exists).
bool canDrawText();

} // namespace lumetra::mapdraw
