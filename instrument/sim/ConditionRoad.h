#pragma once
/// \file
/// The condition road: rendered frames of the clinic's conditions, each judged against the
/// surface's own truth as right, accepted wrong, or refused. Shared by the condition test (a
/// representative part of it) and bench_conditions (all of it).
///
/// Truth is the model surface's own, never the instrument's axis (a decentred eye measured
/// about the axis would be held to a zone it never centred on):
///  - SimK: the surface's own zone power (surfaceKeratometry, zone 1.5 mm), steep and flat,
///    within kSimKBound_D. A regular cornea's about its apex, its corneal vertex. An irregular
///    one's about the centre the map was drawn about (the centre the processing found): on a
///    cone's flank the zone power moves by 10 D per mm of the zone's centre, so the 0.02 mm
///    by which the ring centre lags the vertex (the vertex lies inside ring 1, where there are
///    no data) would alone move it by 0.2 D. The centre itself is judged by the hot spot,
///    and the zone about the vertex is shown beside (bench_conditions).
///  - Steep axis (regular corneas with kAxisCylinder_D or more): the model's own steep axis,
///    within kAxisBound_deg.
///  - Keratoconus: the tangential map's hot spot (the centroid of the samples within 1 D of its
///    steepest point) within kHotSpotBound_mm of the same locator on the surface's exact
///    tangential map about the vertex.

#include "ConeGeometry.h"
#include "ModelEye.h"
#include "PipelineRunner.h"

#include <QByteArray>

#include <memory>
#include <string>
#include <vector>

namespace lumetra::sim::road {

constexpr double kSimKBound_D = 0.25;
constexpr double kAxisCylinder_D = 1.0;
constexpr int kAxisBound_deg = 5;
constexpr double kHotSpotBound_mm = 0.3;

struct Frame
{
    std::string group; ///< the condition group the counts are kept by
    std::string name;  ///< the condition, for the listing
    ModelEye eye;      ///< as seen (a left eye is the mirror image of the right one)
    bool leftEye = false;
    double saltAndPepper = 0.0; ///< share of pixels set to black or white after the render
    uint32_t seed = 1;
    /// Where clinics are: such a frame should be measured (at most one in ten refused).
    bool clinic = false;
};

/// The road. full: every frame of every group (bench_conditions); otherwise a representative
/// part of each group, a few frames each (the condition test).
std::vector<Frame> frames(bool full);

/// The right eye's mirror image (decentration, axis and cone mirrored about the vertical).
ModelEye mirrored(ModelEye e);

/// The central frame of the eye, rendered with the frame's seed, salt and pepper added.
QByteArray render(const Frame& frame, const ConeGeometry& cone);

/// The workstation's INDICECONF as provisioned: below it the wizard tells the operator that
/// the confidence is low and to capture again.
constexpr double kIndiceConf_pct = 70.0;

/// Right: within every bound. AcceptedWrong: off a bound at a confidence of kIndiceConf_pct or
/// more. FlaggedWrong: off a bound, and measured below kIndiceConf_pct (the wizard warns).
enum class Verdict { Right, AcceptedWrong, FlaggedWrong, Refused };

struct Judgement
{
    Verdict verdict = Verdict::Refused;
    int32_t result = 0;                  ///< the processing module's result
    double confidence = 0;               ///< IndConf
    double k1Error_D = 0, k2Error_D = 0; ///< measured - truth
    /// The same against the zone about the corneal vertex (shown, not judged), and how far
    /// the centre the processing found lies from the vertex.
    double k1ErrorAtVertex_D = 0, k2ErrorAtVertex_D = 0, centreOff_mm = 0;
    int axisError_deg = 0;  ///< -1: not judged
    double hotSpot_mm = -1; ///< -1: not judged
    std::string why;        ///< what was wrong, for the listing
};

/// Processes the frame through the staged module and judges it.
Judgement judge(PipelineRunner& run, const Frame& frame, const QByteArray& central);

/// The surface's own tangential map about (cx, cy) on the grid of the measured one, with its
/// two decimals: what a perfect instrument centred there would draw.
std::unique_ptr<TGradePotencia> exactTangential(const ModelEye& e, double cx, double cy, double mmPerUnit);

struct HotSpot
{
    bool found = false;
    double x_mm = 0, y_mm = 0, peak_D = 0;
};
/// The centre of the tangential map's hot spot: the area-weighted centroid of the samples
/// within 1 D of the steepest point and joined to it.
HotSpot hotSpotCentre(const TGradePotencia& grid, double mmPerUnit);

} // namespace lumetra::sim::road
