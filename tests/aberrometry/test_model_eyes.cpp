// Corneal aberrations of model eyes measured through the simulated instrument, against the
// physics of the eye that was rendered: the spherical aberration of a Q −0.2 cornea, the
// cylinder and axis of a toric one and the vertical coma of a decentred cone.
#include "ModelEyeExams.h"

#include "Wavefront.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <cmath>

using namespace lumetra;
using namespace lumetra::optics;

namespace {

struct Analysed
{
    CornealSurface surface;
    CentralKeratometry k;
    QStringList messages;
};

Analysed analyse(const sim::ModelEye& eye)
{
    const test::MeasuredEye m = test::measure(eye);
    EXPECT_TRUE(m.ok);
    Analysed a;
    a.surface = CornealSurface::fromExam(test::geometry(m), test::stagedCone(), a.messages, &a.k);
    return a;
}

/// Z(4,0) of the rendered conic itself by the exact optical path, Simpson's rule in ρ.
double conicSphericalAberration(double R, double Q, double reference_mm, double pupil_mm)
{
    const double n = kCornealIndex, f = n * reference_mm / (n - 1), r = pupil_mm / 2;
    const int N = 4000;
    double s = 0;
    for (int i = 0; i <= N; ++i) {
        const double rho = double(i) / N, h = rho * r;
        const double z = conicSag_mm(R, Q, h);
        const double W = (n * f - (z + n * std::sqrt(h * h + (f - z) * (f - z)))) * 1000.0;
        s += ((i == 0 || i == N) ? 1 : (i % 2 ? 4 : 2)) * W * std::sqrt(5.0) *
             (6 * std::pow(rho, 4) - 6 * rho * rho + 1) * 2 * rho;
    }
    return s / (3.0 * N);
}

class ModelEyes : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "test_model_eyes";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
    }
};

} // namespace

TEST_F(ModelEyes, SphericalAberrationOfAQMinus02CorneaAtSixMillimetres)
{
    ASSERT_NE(test::stagedCone(), nullptr);
    const Analysed a = analyse(test::normalEye());
    ASSERT_TRUE(a.k.valid) << a.messages.join(u'\n').toStdString();
    const double reference = a.k.meanRadius_mm();
    const CornealWavefront w = cornealWavefront(a.surface, 6.0, reference);
    ASSERT_TRUE(w.valid) << w.measuredFraction;
    const double truth = conicSphericalAberration(7.8, -0.2, reference, 6.0);
    RecordProperty("measured_Z40_um", std::to_string(w.spherical_um()));
    RecordProperty("conic_Z40_um", std::to_string(truth));
    std::printf("Z(4,0) at 6 mm: measured %.4f um, rendered conic %.4f um (reference %.3f mm)\n",
                w.spherical_um(), truth, reference);
    EXPECT_NEAR(w.spherical_um(), truth, 0.03);
    // A rotationally symmetric eye: little astigmatism and coma.
    EXPECT_LT(w.astigmatism_um(), 0.1);
    EXPECT_LT(w.coma_um(), 0.05);
}

TEST_F(ModelEyes, ToricCorneaGivesItsCylinderAndAxis)
{
    const sim::ModelEye eye = test::toricEye();
    const Analysed a = analyse(eye);
    const CornealWavefront w = cornealWavefront(a.surface, 4.0, a.k.meanRadius_mm());
    ASSERT_TRUE(w.valid);
    const double truth = 337.5 / eye.r1_mm - 337.5 / eye.r2_mm;
    std::printf("cylinder %.3f D @ %d, truth %.3f D @ %.0f\n", w.cylinder_D(), w.steepAxis_deg(), truth,
                eye.axis_deg);
    EXPECT_NEAR(w.cylinder_D(), truth, 0.1 * truth);
    const int d = std::abs(w.steepAxis_deg() - int(eye.axis_deg)) % 180;
    EXPECT_LE(std::min(d, 180 - d), 3);
}

TEST_F(ModelEyes, DecentredConeGivesVerticalComaOfItsSide)
{
    for (double y : {-1.1, 1.1}) {
        const Analysed a = analyse(test::keratoconicEye(y));
        const CornealWavefront w = cornealWavefront(a.surface, 6.0, a.k.valid ? a.k.meanRadius_mm() : 7.6);
        ASSERT_TRUE(w.valid) << y;
        const double vertical = w.coefficient(3, -1);
        std::printf("cone at y %.1f mm: vertical coma %.3f um, horizontal %.3f um\n", y, vertical,
                    w.coefficient(3, 1));
        // An inferior cone: negative vertical coma; a superior one the opposite.
        EXPECT_LT(vertical * (y < 0 ? 1 : -1), -0.2) << y;
        EXPECT_GT(std::abs(vertical), std::abs(w.coefficient(3, 1))) << y;
    }
}
