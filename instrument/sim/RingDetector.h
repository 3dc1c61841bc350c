#pragma once
/// \file
/// Ring detection on the central frame: the ring centre, and on each of the 360 meridians the
/// radial position of every Placido ring with sub-pixel precision, up to the ring where the
/// pattern is lost (lids, lashes, noise, the limbus). Meridian numbering: Meridians.h.
///
/// A ring's position is the midpoint of its two half-level edges on the meridian's profile,
/// corrected to second order for the change of ring spacing across the ring and for the pull
/// of the camera's blur on a curved band, so that it is the picture of the ring's source. A
/// band that stands on the pupil margin is measured with the margin's blurred step taken out
/// under it.

#include "GrayImage.h"
#include "Meridians.h"

#include <array>
#include <cstdint>
#include <string>

namespace lumetra::sim {

class ConeGeometry;

enum class DetectStatus {
    Ok = 1,          ///< rings found: the only status with data
    WrongSize = 2,   ///< not a 640 x 480 frame
    NoRings = 3,     ///< no concentric ring pattern in the frame
    TooFewRings = 4, ///< a pattern, but too few rings or meridians to measure
    OutOfFocus = 5,  ///< a lit pattern whose rings are blurred past measuring
};

struct RingData
{
    double centreX_px = 0.0; ///< ring centre, continuous pixel position
    double centreY_px = 0.0;
    /// position_px[i][j]: distance of ring j from the centre on meridian i (column 0 = 0);
    /// 0 beyond the meridian's ring limit.
    std::array<std::array<double, kColumns>, kMeridians> position_px{};
    std::array<int32_t, kMeridians> ringLimit{}; ///< highest ring with a position, per meridian
    /// Share of the meridian x ring points up to the highest ring limit that were measured (not
    /// lost, not filled in from neighbouring meridians), percent.
    double confidence_pct = 0.0;
    /// What the exam keeps beside the rings (Auxiliares): pupil centre x, y and radius in whole
    /// pixels of the central frame (0, 0, 0 when no pupil edge was seen), and the highest ring
    /// limit.
    std::array<int32_t, 4> auxiliaries{};
};

struct DetectorOptions
{
    int maxRings = 32; ///< the device's ring count (and never more than the cone has)
    /// Expected ratio of the first two ring positions (firstRingRatio(cone)); an image whose
    /// first bands do not fit it has lost its first ring and is refused. 0: unchecked.
    double firstRingRatio = 0.0;
    /// Expected ratio of the last ring's position to ring 1's (outerRingRatio(cone, maxRings)):
    /// the profiles stop a quarter beyond it. 0: they run to the frame's edge.
    double outerRingRatio = 0.0;
};

/// rho(ring 1) / rho(ring 2) of a cone: nearly the same for every cornea, since each ring
/// images at about R sin(theta) with theta fixed by the source's direction.
double firstRingRatio(const ConeGeometry& cone);
/// rho(ring `rings`) / rho(ring 1) of a cone, likewise.
double outerRingRatio(const ConeGeometry& cone, int rings);

DetectStatus detectRings(const GrayImage& image, const DetectorOptions& options, RingData& data);

/// How sharp the frame's lit pattern is: over the pixels lit by the rings (brighter than
/// kLitGrey after a 1 px blur), the mean departure of each from its 9 x 9 neighbourhood's
/// mean, in grey levels, in the sharpest tile of the frame.
/// Grey level above which a pixel of the 1 px-blurred frame counts as lit by the rings.
constexpr double kLitGrey = 60.0;
struct Focus
{
    int litPixels = 0;
    double contrast_grey = 0.0;
};
Focus focusOf(const GrayImage& image);

/// Portuguese text of a status, for the tools.
std::string statusText(DetectStatus status);

} // namespace lumetra::sim
