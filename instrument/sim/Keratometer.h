#pragma once
/// \file
/// Corneal power from ring positions by the reflection geometry of the Placido cone.
///
/// On each meridian the profile is rebuilt outwards from the apex: the ring at height H (ring
/// position x correction factor) reflects the source at (Y, Z) (radius, distance in front of
/// the apex), so the normal there bisects the camera axis and the ray to the source:
///   tan(2 theta) = (Y - H) / (Z + sag(H)),
/// and the sag follows by integrating the slope tan(theta) from the apex. The axial radius is
/// H / sin(theta) and the power 337.5 / radius (dioptres). Column 0 holds the apical value:
/// the axial radius extrapolated to H = 0 by a least-squares line in H^2 through the first
/// four rings (exact for conic sections, whose axial radius is sqrt(R^2 - Q H^2)).

#include "ConeGeometry.h"
#include "RingDetector.h"

#include <array>
#include <string>
#include <vector>

namespace lumetra::sim {

using Matrix = std::array<std::array<double, kColumns>, kMeridians>;

/// Per-ring calibration: corrected radius = intercept + slope x measured radius. A ring with
/// intercept and slope both 0 (not calibrated) keeps its measured radius.
struct RingCalibration
{
    std::vector<double> intercept, slope; ///< index r - 1 for ring r
    bool empty() const { return intercept.empty(); }
    double apply(int ring, double radius_mm) const;
};

/// Reads Coef.txt (intercept and slope of ring 1, ring 2, ...; either decimal separator).
/// False when the file is absent; false with a reason when a line is not a number (the caller
/// then measures uncalibrated rather than with half a calibration).
bool readCalibration(const std::string& path, RingCalibration& calibration, std::string* error = nullptr);

/// The rebuilt profile of one meridian at its rings: index j - 1 for ring j = 1..count, from
/// position_px[0..count] (position_px[0] = 0, the centre).
struct MeridianProfile
{
    std::vector<double> height_mm; ///< H, distance from the axis
    std::vector<double> sag_mm;    ///< depth behind the apex plane
    std::vector<double> radius_mm; ///< axial radius H / sin(theta)
    /// Sag at height h: interpolated between rings, beyond the last ring continued on the
    /// sphere of the last ring's axial radius.
    double sagAt(double h_mm) const;
};
MeridianProfile reconstructMeridian(const double* position_px, int count, const ConeGeometry& cone,
                                    double correctionFactor_mm);

/// Axial radius (mm) of each ring on one meridian (reconstructMeridian's radius_mm).
std::vector<double> axialRadii(const double* position_px, int count, const ConeGeometry& cone,
                               double correctionFactor_mm);

/// A decentred eye shows each ring about a centre of its own: the eye moved by d moves ring
/// r's picture by d (1 - m_r), m_r the ring's magnification of a sideways shift of its
/// source, which grows from ring to ring. Measured from ring 1's centre, the further rings
/// carry a first harmonic d (m_1 - m_r) that the reconstruction reads as a tilt of the cornea.
/// This takes it out: d from ring 1's centre and the instrument's axis, m_r from the rings'
/// mean geometry, and each ring's positions as seen from its own centre. The centre stays
/// ring 1's.
void measureRingsFromTheirOwnCentres(RingData& rings, const ConeGeometry& cone, double correctionFactor_mm);

/// Fills the power matrix from the detected rings (0 beyond each ring limit).
void computePowers(const RingData& rings, const ConeGeometry& cone, double correctionFactor_mm,
                   const RingCalibration& calibration, Matrix& power_D);

/// Mean uncalibrated axial radius of each ring over the meridians that reach it (0 for a ring
/// no meridian reaches): the measurement of a calibration sphere.
std::vector<double> meanRingRadii(const RingData& rings, const ConeGeometry& cone, double correctionFactor_mm,
                                  int ringCount);

} // namespace lumetra::sim
