#pragma once
/// \file
/// The wavefront error of the anterior cornea over a centred pupil, and its Zernike terms.
///
/// Light from a distant axial point refracts at the cornea into a medium of index n (the
/// keratometric 1.3375). The reference is the paraxial focus of a sphere of radius
/// referenceRadius_mm, f = n R / (n − 1) behind the vertex. For a pupil point (x, y) with corneal
/// sag z the optical path to that focus is OPL = z + n √(x² + y² + (f − z)²); the wavefront error
/// is W = OPL(vertex) − OPL(x, y), so W > 0 where the wavefront runs ahead of the reference sphere
/// (a zone more powerful than the reference, as in myopia): a spherical cornea has positive
/// spherical aberration. Coefficients are µm, OSA/ANSI (Zernike.h), x to the examiner's right.

#include "CornealSurface.h"
#include "Zernike.h"

#include <vector>

namespace lumetra::optics {

constexpr double kCornealIndex = 1.3375;

struct CornealWavefront
{
    bool valid = false;
    double pupilDiameter_mm = 6.0;
    double referenceRadius_mm = 7.8;
    double index = kCornealIndex;
    double measuredFraction = 0; ///< share of the pupil's quadrature points with measured data
    std::vector<double> c;       ///< µm, j = 0..27

    double coefficient(int n, int m) const;
    double focalLength_mm() const { return index * referenceRadius_mm / (index - 1.0); }
    /// RMS without piston and tilt (j ≥ 3), of the higher orders (n ≥ 3).
    double totalRms_um() const;
    double higherOrderRms_um() const;
    double defocus_um() const { return coefficient(2, 0); }
    double astigmatism_um() const; ///< √(c(2,−2)² + c(2,2)²)
    double coma_um() const;        ///< √(c(3,−1)² + c(3,1)²)
    double trefoil_um() const;     ///< √(c(3,−3)² + c(3,3)²)
    double spherical_um() const { return coefficient(4, 0); }
    /// Corneal cylinder from the second-order astigmatism: power difference of the principal
    /// meridians in D, and the steeper meridian in degrees 0..179 (counter-clockwise from the
    /// examiner's right).
    double cylinder_D() const;
    int steepAxis_deg() const;
    /// Mean power beyond the reference sphere over the pupil, D.
    double meanPowerExcess_D() const;
};

/// W (µm) at a pupil point from a sag (mm) by the optical path above.
double wavefrontError_um(double sag_mm, double x_mm, double y_mm, double referenceRadius_mm,
                         double index = kCornealIndex);

/// Samples the cornea on the disc quadrature of the pupil and fits the terms up to order 6.
/// Invalid (no coefficients) when less than 90 % of the pupil lies on measured data.
CornealWavefront cornealWavefront(const CornealSurface& cornea, double pupilDiameter_mm,
                                  double referenceRadius_mm, double index = kCornealIndex);

} // namespace lumetra::optics
