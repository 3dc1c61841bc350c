// Accuracy of the whole measuring road (capture module -> processing module -> exam files ->
// keratometry of the report) against the model eyes' truth. The bounds are what this
// instrument reaches with margin (see bench/instrument for the full table): a regression in
// the renderer, the ring detector or the power computation shows here first.
#include "InstrumentTestSupport.h"

#include <cmath>
#include <vector>

using namespace lumetra;
using namespace lumetra::sim;
using namespace lumetra::sim::testing;

namespace {

// Measured worst cases (no noise, bench/instrument): spheres 0.014 D, torics up to 6 D 0.018 D,
// aspheric and decentred corneas 0.008 D, calibrated spheres 0.004 D. The bounds keep a margin
// for the frame-to-frame spread and stay within the aims (0.02 D spheres, 0.05 D torics).
constexpr double kSphereBound_D = 0.02;
constexpr double kToricBound_D = 0.03;
constexpr double kShapeBound_D = 0.02;
constexpr double kCalibratedBound_D = 0.02;

} // namespace

class InstrumentAccuracy : public InstrumentTest
{
};

TEST_F(InstrumentAccuracy, SpheresFromSixAndAHalfToNineAndAHalfMillimetres)
{
    // The four calibration spheres among them.
    for (double r : {6.5, 7.0, 7.73, 8.05, 8.34, 8.91, 9.5}) {
        const TDadosCeratometria k = measure(ModelEye::sphere(r));
        EXPECT_NEAR(k.K1, 337.5 / r, kSphereBound_D) << "R = " << r;
        EXPECT_NEAR(k.K2, 337.5 / r, kSphereBound_D) << "R = " << r;
    }
}

TEST_F(InstrumentAccuracy, ToricsKeepPowersAndAxis)
{
    struct Case
    {
        double r1, r2;
        int axis;
        int32_t eye;
        int axisBound_deg;
    };
    // Axis bounds: with 3 D or more of cylinder the steep pair is found to 1 degree. With 1 D
    // the keratometry's pairs 1 degree apart differ by 0.0003 D, while the exam files keep
    // powers and ring positions to two decimals: that rounding alone moves the steep pair by up
    // to 3 degrees (unrounded the same frames give 1 degree).
    const Case cases[] = {
        {7.40, 7.90, 30, LUMETRA_EYE_RIGHT, 1}, {7.40, 7.90, 137, LUMETRA_EYE_LEFT, 1},
        {7.20, 8.20, 0, LUMETRA_EYE_RIGHT, 1},  {7.00, 8.10, 165, LUMETRA_EYE_LEFT, 1},
        {7.00, 8.10, 90, LUMETRA_EYE_RIGHT, 1}, {7.70, 7.87, 60, LUMETRA_EYE_RIGHT, 3},
    };
    for (const Case& c : cases) {
        const ModelEye e = eye(c.r1, c.r2, c.axis);
        const TrueKeratometry t = trueKeratometry(e, 1.5, 0.02);
        const TDadosCeratometria k = measure(e, c.eye);
        EXPECT_NEAR(k.K1, t.k1_D, kToricBound_D) << c.r1 << "/" << c.r2 << " @ " << c.axis;
        EXPECT_NEAR(k.K2, t.k2_D, kToricBound_D) << c.r1 << "/" << c.r2 << " @ " << c.axis;
        EXPECT_LE(axisError(k.eixoCurvo, c.axis), c.axisBound_deg) << c.r1 << "/" << c.r2 << " @ " << c.axis;
    }
}

TEST_F(InstrumentAccuracy, AxisRoundTripForBothEyes)
{
    // The same steep axis comes out for the right and the left eye: one numbering of the
    // meridians for both (counter-clockwise from the examiner's right).
    for (int axis : {20, 75, 110, 160})
        for (int32_t side : {LUMETRA_EYE_RIGHT, LUMETRA_EYE_LEFT}) {
            const TDadosCeratometria k = measure(eye(7.3, 7.9, axis), side);
            EXPECT_LE(axisError(k.eixoCurvo, axis), 1) << "axis " << axis << " eye " << side;
            EXPECT_EQ(k.eixoPlano, k.eixoCurvo > 90 ? k.eixoCurvo - 90 : k.eixoCurvo + 90);
        }
}

TEST_F(InstrumentAccuracy, AsphericAndDecentredCorneas)
{
    struct Case
    {
        double r1, r2, axis, q, dx, dy;
    };
    const Case cases[] = {{7.8, 7.8, 0, -0.3, 0, 0},
                          {7.8, 7.8, 0, 0.3, 0, 0},
                          {7.8, 7.8, 0, 0, 0.4, 0},
                          {7.8, 7.8, 0, 0, -0.3, 0.3},
                          {7.4, 7.9, 120, -0.2, 0.3, -0.2}};
    for (const Case& c : cases) {
        ModelEye e = eye(c.r1, c.r2, c.axis, c.q);
        e.dx_mm = c.dx;
        e.dy_mm = c.dy;
        const TrueKeratometry t = trueKeratometry(e, 1.5, 0.02);
        const TDadosCeratometria k = measure(e);
        EXPECT_NEAR(k.K1, t.k1_D, kShapeBound_D) << "Q " << c.q << " dx " << c.dx << " dy " << c.dy;
        EXPECT_NEAR(k.K2, t.k2_D, kShapeBound_D) << "Q " << c.q << " dx " << c.dx << " dy " << c.dy;
    }
}

TEST_F(InstrumentAccuracy, RepeatableUnderCameraNoise)
{
    // The same eye captured again and again, each frame with new noise: the spread of the
    // keratometry, not a bias, is what noise may cost. Twelve frames spread by 0.014 D; the
    // bound is the aim, since six frames estimate a spread only to about a third.
    ModelEye e = eye(7.5, 8.0, 70, -0.2);
    e.noise_grey = 8;
    std::vector<double> k1, k2;
    for (int i = 0; i < 6; ++i) {
        // Six chosen noise patterns, so the run is reproducible (the capture module's frames
        // otherwise get new noise each time, as a camera's do).
        qputenv("LUMETRA_SEMENTE_RUIDO", QByteArray::number(1000 + i));
        const TDadosCeratometria k = measure(e);
        qunsetenv("LUMETRA_SEMENTE_RUIDO");
        k1.push_back(k.K1);
        k2.push_back(k.K2);
    }
    EXPECT_LE(sampleStandardDeviation(k1), 0.03);
    EXPECT_LE(sampleStandardDeviation(k2), 0.03);
}

TEST_F(InstrumentAccuracy, CalibrationRemovesAWorkingDistanceError)
{
    // Eyes and spheres 0.5 mm behind the working distance read about 0.4 D too steep; after the
    // four-sphere calibration the error is gone on and beyond the calibrated range.
    auto offset = [](ModelEye e) {
        e.distanceError_mm = 0.5;
        return e;
    };
    const double before = measure(offset(ModelEye::sphere(7.3))).K1 - 337.5 / 7.3;
    EXPECT_GT(std::fabs(before), 0.2);
    ASSERT_TRUE(run().setEye(offset(ModelEye::sphere(7.8))));
    ASSERT_TRUE(run().calibrate());
    for (double r : {6.5, 7.3, 8.5, 9.5}) {
        const TDadosCeratometria k = measure(offset(ModelEye::sphere(r)));
        EXPECT_NEAR(k.K1, 337.5 / r, kCalibratedBound_D) << "R = " << r;
    }
    // An uncalibrated instrument with no distance error stays exact with the calibration gone.
    run().clearCalibration();
    EXPECT_NEAR(measure(ModelEye::sphere(7.3)).K1, 337.5 / 7.3, kSphereBound_D);
}
