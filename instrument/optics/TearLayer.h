#pragma once
/// \file
/// The tear layer between a rigid contact lens and the cornea, and the fluorescein picture a
/// clinician reads it from.
///
/// The lens back surface: a spherical optic zone of radius baseCurve_mm out to the optic zone
/// diameter, then one spherical peripheral curve peripheralFlattening_mm flatter, joined without
/// a step, out to the lens diameter. The lens is centred on the corneal vertex and not tilted;
/// it rests where its back surface first touches the cornea anywhere under it, so a lens
/// flatter than the cornea touches at its apex and a steeper one at its periphery and vaults
/// the centre. Thickness is in micrometres, measured along the instrument axis.

#include "CornealSurface.h"

#include <QString>

#include <array>
#include <vector>

namespace lumetra::optics {

struct LensDesign
{
    double baseCurve_mm = 7.80;
    double diameter_mm = 9.20;
    double opticZone_mm = 7.80;
    double peripheralFlattening_mm = 1.0;

    /// The optic zone kept within the lens (a wider value means a single curve).
    double effectiveOpticZone_mm() const { return std::min(opticZone_mm, diameter_mm); }
};

/// Sag of the lens back surface at semi-chord h, mm (continuous at the optic zone edge).
double lensSag_mm(const LensDesign& lens, double h_mm);

/// The first lens to try for a cornea, from its central keratometry: base curve on the flat K,
/// steepened by a quarter of the corneal astigmatism, rounded to 0.05 mm; diameter 9.2 mm,
/// optic zone 7.8 mm. \p rule receives the rule with the numbers used.
LensDesign suggestFirstLens(const CentralKeratometry& k, QString* rule = nullptr);

/// Fluorescein intensity 0..1 of a tear layer \p thickness_um thick: none below 2 µm, rising to
/// full brightness at 20 µm, then slowly fading as the dye quenches itself in deep pools.
double fluoresceinIntensity(double thickness_um);
/// The colour of that intensity under cobalt-blue light: dark blue to bright green (r, g, b).
std::array<int, 3> fluoresceinColour(double thickness_um);

struct TearLayerResult
{
    int size = 0; ///< square picture, size × size pixels
    double mmPerPixel = 0;
    std::vector<float> thickness; ///< µm, row 0 at the top (superior); NaN outside the lens
    double apicalClearance_um = 0;
    double midPeripheral_um = 0; ///< mean at 60 % of the lens radius
    double edge_um = 0;          ///< mean 0.2 mm inside the lens edge
    double midRadius_mm = 0, edgeRadius_mm = 0;
    bool extrapolated = false; ///< part of the lens lies beyond the measured cornea

    /// Thickness at a point (mm, x right, y up); false outside the lens.
    bool thicknessAt(double x_mm, double y_mm, double& out) const;
};

/// The cornea sampled once on a square pixel grid, so that a change of lens only recomputes the
/// lens side.
class TearLayerModel
{
public:
    /// \p field_mm: width of the picture in mm (the largest lens diameter offered).
    TearLayerModel(const CornealSurface& cornea, int size = 360, double field_mm = 12.0);

    TearLayerResult compute(const LensDesign& lens) const;
    int size() const { return m_size; }
    double mmPerPixel() const { return m_mmPerPixel; }

private:
    int m_size;
    double m_mmPerPixel;
    std::vector<double> m_cornea_mm; ///< corneal sag per pixel
    std::vector<float> m_radius_mm;  ///< distance from the vertex per pixel
    std::vector<unsigned char> m_measured;
    const CornealSurface* m_surface;
};

} // namespace lumetra::optics
