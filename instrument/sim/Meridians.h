#pragma once
/// \file
/// Meridian numbering of the exam matrices and the image frame of the central camera.
///
/// Meridian i (0..359 in memory, i + 1 in the files) runs from the ring centre in the direction
/// (179 - i) degrees counter-clockwise from the examiner's right. With this numbering the
/// keratometry's pairing (meridians c - 1 and c + 179 give the axis 180 - c) reports the axis of
/// the eye itself, for both eyes; the map drawing uses the same rule.
///
/// Central image: 640 x 480 pixels; the instrument axis is at the continuous pixel position
/// (319.5, 239.5) (between the four middle pixels); a corneal point at (x, y) mm lies at
/// (319.5 + x / F, 239.5 - y / F) with F the correction factor in mm per pixel (telecentric).

#include "InstrumentNominal.h"

#include <cmath>

namespace lumetra::sim {

constexpr int kMeridians = 360;
constexpr int kColumns = 33;
constexpr int kImageWidth = 640;
constexpr int kImageHeight = 480;
constexpr double kAxisX_px = 319.5;
constexpr double kAxisY_px = 239.5;

/// The instrument's nominal scale and working distance (InstrumentNominal.h), in this namespace.
using lumetra::correctionFactorOr;
using lumetra::kNominalCorrectionFactor_mm;
using lumetra::kNominalWorkingDistance_mm;

inline double meridianAngle_deg(int meridian)
{
    const int a = (179 - meridian) % 360;
    return a < 0 ? a + 360 : a;
}

/// Unit step in image pixels along meridian i (image y grows downwards).
inline void meridianDirection(int meridian, double& dx, double& dy)
{
    const double a = meridianAngle_deg(meridian) * 3.14159265358979323846 / 180.0;
    dx = std::cos(a);
    dy = -std::sin(a);
}

} // namespace lumetra::sim
