#pragma once
/// \file
/// Everything one map window shows, independent of the window: the computed map, the scale
/// and overlays in use, the patient data lines, the orthokeratology values and the capture
/// images. The window, the PNG export and the mini map all draw from it.

#include "MapExam.h"
#include "MapRenderer.h"
#include "MapScale.h"

#include <QImage>
#include <QStringList>
#include <array>
#include <optional>

namespace lumetra::maps {

struct MapPresentation
{
    const MapKind* kind = &kAxial;
    ExamInput exam;
    MapResult result;
    QStringList patientLines;                   ///< as the caller handed them
    std::optional<std::array<double, 3>> ortho; ///< Sag, Div, Raio
    ScaleChoice scaleChoice;
    mapdraw::MapOverlay overlay;
    QImage central; ///< capture images; null when not given
    QImage lateral;

    /// Computes the map and takes the settings (grid, point keratometry and its colour,
    /// increment) from the device record.
    /// withIndices false leaves the screening indices out (the mini map does not show them).
    static MapPresentation build(const MapKind& kind, int mapType, const ExamInput& exam,
                                 const TInfosVK* info, bool withIndices = true);

    mapdraw::ColourScale scale() const;
    /// The grid drawn under the scale choice: an elevation map's shifted grid when chosen.
    const mapdraw::PolarGrid& shownGrid() const
    {
        return scaleChoice.shiftedElevation && kind->quantity == mapdraw::Quantity::Elevation_um
                   ? result.shiftedGrid
                   : result.grid;
    }
    /// The patient data lines, labelled ("Paciente: ...").
    QStringList patientText() const;
    /// K1, K2 with their axes, ΔK and the radii; one line saying why when there is none.
    QStringList keratometryText() const;
    /// Sag, Div, Raio; empty when the exam is not an orthokeratology one.
    QStringList orthoText() const;
    /// Elevation maps: the best-fit sphere; empty otherwise.
    QString bestFitText() const;
    /// The keratoconus screening panel of the axial and tangential windows, as rich text: each
    /// index coloured by its published threshold, then the one-line interpretation. Empty for
    /// the other map types.
    QString indicesHtml() const;
    /// The central capture with the detected ring points drawn over it; null without one.
    QImage centralWithRings() const;
};

/// Decodes a capture image handed over as a bitmap stream; null when there is none or it does
/// not decode.
QImage decodeImage(TLumetraStream* stream);

/// The page the export writes: map with colour bar, title, patient data, keratometry,
/// orthokeratology values and scale.
QImage renderSheet(const MapPresentation& p, const QSize& size = QSize(1100, 720));

/// The browser's mini map: the map disc with the keratometry meridians and a slim bar.
QImage renderMiniMap(const MapPresentation& p, const QSize& size);

} // namespace lumetra::maps
