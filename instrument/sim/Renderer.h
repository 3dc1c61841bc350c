#pragma once
/// \file
/// The simulated cameras. The central camera is telecentric: each pixel looks along the
/// instrument axis, its ray is reflected by the corneal surface (law of reflection on the
/// surface normal) and lands on the cone's inner wall; the wall is bright on each ring's source
/// band and dark in between, in front of the camera aperture (the dark centre) and beyond the
/// last ring. Under the reflection the camera sees the eye itself (pupil, iris, sclera, lids).

#include "ConeGeometry.h"
#include "GrayImage.h"
#include "Meridians.h"
#include "ModelEye.h"

#include <cstdint>

namespace lumetra::sim {

struct RenderOptions
{
    double correctionFactor_mm = kNominalCorrectionFactor_mm; ///< mm per pixel at the cornea
    uint32_t noiseSeed = 1;                                   ///< new value = new noise of the same eye
    int supersampling = 3;                                    ///< samples per pixel side
    /// Threads a frame is rendered on; 0: one per core. The frame is the same bit for bit
    /// whatever the count.
    int threads = 0;
};

/// Lit fraction of each ring's period on the cone wall, and the width of its soft edges (both
/// in units of the ring index). Fixed by the cone's manufacture; the ring detector knows them.
constexpr double kRingLitFraction = 0.5;
constexpr double kRingEdgeSoftness = 0.2;

/// Brightness of the cone wall at continuous ring index u (0 outside the rings); ringCount is
/// the number of rings the cone has.
double wallBrightness(double u, int ringCount);

/// Ring index u where the ray reflected at corneal point (x, y) lands on the wall; false when
/// it misses the wall (through the aperture or past the last ring) or the point is off the
/// cornea.
bool reflectedRingIndex(const ModelEye& eye, const ConeGeometry& cone, double x_mm, double y_mm, double& u);

/// The 640 x 480 central frame.
GrayImage renderCentral(const ModelEye& eye, const ConeGeometry& cone, const RenderOptions& options);

/// The 640 x 480 lateral frame: a side view of the corneal profile on the vertical meridian,
/// the eye looking to the left for the right eye and to the right for the left eye.
GrayImage renderLateral(const ModelEye& eye, bool rightEye, const RenderOptions& options);

} // namespace lumetra::sim
