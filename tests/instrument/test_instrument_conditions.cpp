// The clinic's conditions over rendered frames with fixed noise, each eye of a pair against its
// own truth: a frame is either measured within what its condition allows or refused. The right
// and left eyes differ (mirrored decentration and axis), so an eye-dependent sign error fails.
#include "InstrumentTestSupport.h"

#include "Bmp.h"
#include "ConditionRoad.h"
#include "Meridians.h"
#include "ModelEyeFile.h"

#include <QFile>

#include <algorithm>
#include <functional>
#include <set>

using namespace lumetra;
using namespace lumetra::sim;
using namespace lumetra::sim::testing;
using lumetra::sim::road::mirrored;

namespace {

struct Condition
{
    const char* name;
    std::function<void(ModelEye&)> change; ///< applied to the right eye; the left one is its mirror image
    double saltAndPepper = 0.0;            ///< share of pixels set to black or white
    double bound_D = 0.03;
    bool mayRefuse = false;
    /// For 2 D of cylinder or more. Under heavy noise the powers are what the clinic needs to
    /// trust; the axis is only kept from straying (a sector measured wrong moved it by 40 degrees
    /// and more).
    int axisBound_deg = 1;
};

QByteArray withSaltAndPepper(const QByteArray& bmp, double fraction, uint32_t seed)
{
    GrayImage g;
    if (fraction <= 0.0 ||
        !decodeBmp(reinterpret_cast<const uint8_t*>(bmp.constData()), size_t(bmp.size()), g))
        return bmp;
    addSaltAndPepper(g, fraction, seed);
    const std::vector<uint8_t> out = encodeBmp(g);
    return QByteArray(reinterpret_cast<const char*>(out.data()), qsizetype(out.size()));
}

} // namespace

class InstrumentConditions : public InstrumentTest
{
};

TEST_F(InstrumentConditions, EachFrameIsMeasuredWithinItsBoundOrRefused)
{
    auto base = [](ModelEye e) { return [e](ModelEye& x) { x = e; }; };
    auto noisy = [](ModelEye e, double sigma) {
        e.noise_grey = sigma;
        return [e](ModelEye& x) { x = e; };
    };
    ModelEye decentred = eye(7.4, 7.9, 30, -0.2);
    decentred.dx_mm = 0.6;
    decentred.dy_mm = -0.3;
    ModelEye defocused = eye(7.6, 7.9, 40);
    defocused.defocus_px = 3.0;
    ModelEye lids = eye(7.6, 7.9, 40);
    lids.upperLid_mm = lids.lowerLid_mm = 0.8;
    // Cones below and to the examiner's right of the centre on the right eye, mirrored on the
    // left one.
    auto keratoconus = [](double height_um, double width_mm, double x_mm, double y_mm) {
        ModelEye e = eye(7.6, 7.7, 40);
        e.keratoconus = {true, x_mm, y_mm, height_um, width_mm};
        return e;
    };
    const Condition table[] = {
        {"sphere 5.5", base(eye(5.5, 5.5, 0))},
        {"sphere 6.5", base(eye(6.5, 6.5, 0))},
        {"sphere 12", base(eye(12.0, 12.0, 0))},
        {"toric 12 D at 75", base(eye(6.6, 8.5, 75))},
        {"sphere 9.5", base(eye(9.5, 9.5, 0))},
        {"toric 4 D at 165, Q -1", base(eye(7.0, 7.6, 165, -1.0))},
        {"toric 6 D at 20, Q +0.6", base(eye(7.0, 8.1, 20, 0.6))},
        {"toric decentred", base(decentred)},
        {"noise 10", noisy(eye(7.5, 8.0, 70, -0.2), 10), 0.0, 0.05, false, 3},
        {"noise 25", noisy(eye(7.5, 8.0, 70), 25), 0.0, 0.25, true, 10},
        {"noise 40", noisy(eye(7.5, 8.0, 70), 40), 0.0, 0.25, true, 10},
        {"salt and pepper 1 %", base(eye(7.6, 7.9, 40)), 0.01, 0.25, true, 10},
        {"salt and pepper 2 %", base(eye(7.6, 7.9, 40)), 0.02, 0.25, true, 10},
        {"defocus 3 px", base(defocused), 0.0, 0.25, true, 10},
        {"lids 0.8 mm", base(lids), 0.0, 0.25, true, 10},
        {"keratoconus 20 um, 0.6 mm", base(keratoconus(20, 0.6, 0.5, -1.0)), 0.0, 0.25, true, 10},
        {"keratoconus 90 um, 1.5 mm", base(keratoconus(90, 1.5, 0.5, -1.0)), 0.0, 0.25, true, 10},
        {"keratoconus 150 um, 1 mm", base(keratoconus(150, 1.0, 0.3, -1.5)), 0.0, 0.25, true, 10},
        {"keratoconus 60 um, 0.8 mm central", base(keratoconus(60, 0.8, 0.2, -0.3)), 0.0, 0.25, true, 10},
        // Its vertex stands 0.2 mm in front of the base surface's apex; held there, where the
        // operator's focus puts it, and not 0.2 mm too close, it reads right (was 0.28 D flat).
        {"keratoconus 200 um, 2 mm on the apex", base(keratoconus(200, 2.0, 0.0, 0.0)), 0.0, 0.25, false, 10},
        // The pattern is not concentric with the first centre found: ring 1 was taken one or two
        // bands out on the side away from the cone, and the frame read 10 D flat.
        {"keratoconus 60 um, 1 mm at 0.8 mm", base(keratoconus(60, 1.0, 0.0, -0.8)), 0.0, 0.25, false, 10},
    };
    const QString modelFile = workDir() + QStringLiteral("/OlhoModelo.ini");
    uint32_t seed = 500;
    for (const Condition& c : table) {
        ModelEye od;
        c.change(od);
        const ModelEye os = mirrored(od);
        QFile::remove(modelFile);
        ASSERT_TRUE(saveModelEye(modelFile, QStringLiteral("OD"), od) &&
                    saveModelEye(modelFile, QStringLiteral("OS"), os));
        for (const auto& [selector, e] :
             {std::pair{LUMETRA_EYE_RIGHT, od}, std::pair{LUMETRA_EYE_LEFT, os}}) {
            SCOPED_TRACE(std::string(c.name) + (selector == LUMETRA_EYE_RIGHT ? " OD" : " OS"));
            qputenv("LUMETRA_SEMENTE_RUIDO", QByteArray::number(++seed));
            const QByteArray frame = withSaltAndPepper(run().capture(selector), c.saltAndPepper, seed);
            qunsetenv("LUMETRA_SEMENTE_RUIDO");
            ASSERT_FALSE(frame.isEmpty());
            const ProcessedExam exam = run().process(frame);
            if (exam.result != 1) {
                EXPECT_TRUE(c.mayRefuse) << "refused with " << exam.result;
                continue;
            }
            // A keratoconus is held to its own zone power about the centre it was measured from.
            const TrueKeratometry t = e.keratoconus.present
                                          ? surfaceKeratometry(e, (exam.centroX - kAxisX_px) * 0.02,
                                                               (kAxisY_px - exam.centroY) * 0.02)
                                          : trueKeratometry(e, 1.5, 0.02);
            const TDadosCeratometria k = run().keratometry(exam);
            EXPECT_NEAR(k.K1, t.k1_D, c.bound_D);
            EXPECT_NEAR(k.K2, t.k2_D, c.bound_D);
            if (t.k1_D - t.k2_D >= 2.0 && !e.keratoconus.present) {
                EXPECT_LE(axisError(k.eixoCurvo, t.steepAxis_deg), c.axisBound_deg);
            }
        }
    }
}

// The condition road's representative part (bench_conditions runs all of it): regular corneas,
// noise and salt and pepper on torics at two axes, defocus, lids, tear film and cones over
// height, width and place, on both eyes, each frame judged against the surface's own truth
// (ConditionRoad.h). Where clinics are, a frame is right or refused, at most one in ten refused.
// Beyond them a frame measured wrong is flagged by a confidence below INDICECONF, so that the
// wizard asks for a new capture; one frame is still measured wrong at a confidence above it: the
// steep axis 9 degrees off under 5 % salt and pepper (one frame in about 240 of such frames over
// other seeds).
TEST_F(InstrumentConditions, TheRoadIsRightOrRefusedWhereClinicsAre)
{
    const std::set<std::string> stillWrong = {"salt and pepper 5 %, axis 90"};
    ConeGeometry cone;
    ASSERT_TRUE(loadConeGeometry(LUMETRA_STAGE_DIR "/ViruZere.so", "4", 60.0, 32, cone));
    int clinic = 0, clinicRefused = 0;
    for (const road::Frame& f : road::frames(false)) {
        SCOPED_TRACE(f.name + (f.leftEye ? " OS" : " OD"));
        const road::Judgement j = road::judge(run(), f, road::render(f, cone));
        clinic += f.clinic;
        clinicRefused += f.clinic && j.verdict == road::Verdict::Refused;
        if (f.clinic) {
            EXPECT_TRUE(j.verdict == road::Verdict::Right || j.verdict == road::Verdict::Refused)
                << j.why << " K1 " << j.k1Error_D << " K2 " << j.k2Error_D << " axis " << j.axisError_deg
                << " hot spot " << j.hotSpot_mm << " confidence " << j.confidence;
        } else if (j.verdict == road::Verdict::AcceptedWrong) {
            EXPECT_TRUE(stillWrong.count(f.name))
                << j.why << " K1 " << j.k1Error_D << " K2 " << j.k2Error_D << " axis " << j.axisError_deg
                << " hot spot " << j.hotSpot_mm << " confidence " << j.confidence;
        }
        // An out-of-focus frame says so.
        if (f.eye.defocus_px >= 2.0 && j.verdict == road::Verdict::Refused) {
            EXPECT_EQ(j.result, LUMETRA_REFUSED_OUT_OF_FOCUS);
        }
    }
    ASSERT_GT(clinic, 20);
    EXPECT_LE(10 * clinicRefused, clinic);
}

TEST_F(InstrumentConditions, CameraNoiseBeyondWhatWasValidatedHalvesTheConfidence)
{
    // Up to a noise of 40 grey the torics hold their bounds (the road above) and keep their
    // confidence; at 50 a frame can read 0.26 D steep, so the wizard asks for a new capture.
    for (const auto& [sigma, high] : {std::pair{40.0, true}, std::pair{50.0, false}}) {
        SCOPED_TRACE(sigma);
        ModelEye e = eye(7.5, 7.8, 135);
        e.noise_grey = sigma;
        ASSERT_TRUE(run().setEye(e));
        qputenv("LUMETRA_SEMENTE_RUIDO", "91");
        const ProcessedExam exam = run().process(run().capture(LUMETRA_EYE_RIGHT));
        qunsetenv("LUMETRA_SEMENTE_RUIDO");
        ASSERT_EQ(exam.result, 1);
        if (high) {
            EXPECT_GE(exam.indConf, 90.0);
        } else {
            EXPECT_LT(exam.indConf, road::kIndiceConf_pct);
        }
    }
}

TEST_F(InstrumentConditions, APupilMarginLeavesNoRingOnTheTangentialMap)
{
    // Where a ring crosses the pupil margin its two valleys differ (dark over the pupil,
    // lighter over the iris); measured against a common level the ring moved towards the iris
    // and the tangential map drew a ring-shaped artefact of 1.2 to 2.6 D; with each edge
    // against its own valley, still 0.36 to 0.61 D for 2 to 3 mm pupils (the band's top stands
    // on the step). Measured now, with the step taken out under the band: 0.02 to 0.06 D.
    for (double diameter : {1.5, 2.0, 2.5, 3.0}) {
        SCOPED_TRACE(diameter);
        ModelEye e = eye(7.8, 7.8);
        e.pupilRadius_mm = diameter / 2;
        ASSERT_TRUE(run().setEye(e));
        qputenv("LUMETRA_SEMENTE_RUIDO", "77");
        const ProcessedExam exam = run().process(run().capture(LUMETRA_EYE_RIGHT));
        qunsetenv("LUMETRA_SEMENTE_RUIDO");
        ASSERT_EQ(exam.result, 1);
        double worst = 0.0;
        for (const auto& meridian : run().powerGrid(exam, 1))
            for (double v : meridian)
                if (v != 0.0)
                    worst = std::max(worst, std::fabs(v - 337.5 / 7.8));
        EXPECT_LT(worst, 0.15);
    }
}

namespace {

// Plane fitted to the difference elevation (cornea minus best-fit sphere, micrometres) inside
// the zone of radius zone_mm: its gradient in micrometres per millimetre, x to the examiner's
// right and y upwards.
struct Tilt
{
    double x_um_per_mm = 0, y_um_per_mm = 0;
    int samples = 0;
};

Tilt elevationTilt(const TGradeElevacao& grid, double f_mm, double zone_mm)
{
    double a[3][3] = {}, b[3] = {};
    Tilt t;
    for (int i = 0; i < sim::kMeridians; ++i) {
        double dx, dy;
        meridianDirection(i, dx, dy);
        for (int k = 1; k * f_mm <= zone_mm && k < lumetra::kGridSamples; ++k) {
            const TElevacao& v = grid[size_t(i)][size_t(k)];
            if (v.cornea == 0.0)
                continue;
            const double basis[3] = {1.0, k * f_mm * dx, -k * f_mm * dy};
            for (int r = 0; r < 3; ++r) {
                b[r] += basis[r] * v.diff;
                for (int c = 0; c < 3; ++c)
                    a[r][c] += basis[r] * basis[c];
            }
            ++t.samples;
        }
    }
    // The basis is orthogonal over whole circles: the plane's slopes are plain ratios.
    t.x_um_per_mm = a[1][1] > 0 ? b[1] / a[1][1] : 0.0;
    t.y_um_per_mm = a[2][2] > 0 ? b[2] / a[2][2] : 0.0;
    return t;
}

} // namespace

TEST_F(InstrumentConditions, ADecentredEyeHasNoTiltOnTheElevationMap)
{
    // A sphere is a sphere wherever it sits: its difference map is flat. Decentred by 1 mm, its
    // rings (each about a centre of its own, ring 1's at 0.94 of the decentration) measured
    // from ring 1's centre drew a tilt of 1.4 um per mm, 7 um across the central 5 mm; the
    // centre moved to the apex drew 9.6 um per mm (the cone's sources are not about the apex).
    const QString modelFile = workDir() + QStringLiteral("/OlhoModelo.ini");
    struct Case
    {
        double dx, dy;
    };
    for (const Case c : {Case{1.0, 0.0}, Case{0.0, 1.0}, Case{-0.7, 0.7}}) {
        ModelEye od = eye(7.8, 7.8);
        od.dx_mm = c.dx;
        od.dy_mm = c.dy;
        const ModelEye os = mirrored(od);
        QFile::remove(modelFile);
        ASSERT_TRUE(saveModelEye(modelFile, QStringLiteral("OD"), od) &&
                    saveModelEye(modelFile, QStringLiteral("OS"), os));
        for (int32_t selector : {LUMETRA_EYE_RIGHT, LUMETRA_EYE_LEFT}) {
            SCOPED_TRACE(::testing::Message() << (selector == LUMETRA_EYE_RIGHT ? "OD" : "OS") << " dx "
                                              << c.dx << " dy " << c.dy);
            const ProcessedExam exam = run().process(run().capture(selector));
            ASSERT_EQ(exam.result, 1);
            const std::unique_ptr<TGradeElevacao> grid = run().elevationGrid(exam);
            ASSERT_TRUE(grid);
            const Tilt t = elevationTilt(*grid, run().info().CorrectionFactor, 2.5);
            ASSERT_GT(t.samples, 1000);
            // Measured: 0.004 um per mm (it was 1.4); across the 5 mm zone 0.2 um per mm rises by 1 um.
            EXPECT_LT(std::hypot(t.x_um_per_mm, t.y_um_per_mm), 0.2);
        }
    }
}
