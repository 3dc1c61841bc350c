// The corneal wavefront numerics on their own: the Zernike polynomials on the quadrature the
// fit uses, the recovery of known terms through the whole road from a corneal surface, the
// spherical aberration of a conic cornea against an independent value, the astigmatism of a
// toric one, and the point-spread function.
#include "Fft.h"
#include "Psf.h"
#include "Wavefront.h"
#include "Zernike.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <map>

using namespace lumetra::optics;

TEST(Zernike, OsaIndexAndNamesOfTheFirstTerms)
{
    const struct
    {
        int j, n, m;
    } rows[] = {{0, 0, 0}, {1, 1, -1}, {2, 1, 1},  {3, 2, -2}, {4, 2, 0},
                {5, 2, 2}, {7, 3, -1}, {12, 4, 0}, {24, 6, 0}, {27, 6, 6}};
    for (const auto& r : rows) {
        EXPECT_EQ(zernikeIndex(r.j).n, r.n) << r.j;
        EXPECT_EQ(zernikeIndex(r.j).m, r.m) << r.j;
        EXPECT_EQ(zernikeJ(r.n, r.m), r.j);
    }
    // Normalised: Z(4,0) = √5 (6ρ⁴ − 6ρ² + 1), Z(3,−1) = √8 (3ρ³ − 2ρ) sin θ.
    EXPECT_NEAR(zernike(12, 1.0, 0.3), std::sqrt(5.0), 1e-12);
    EXPECT_NEAR(zernike(7, 0.5, M_PI / 2), std::sqrt(8.0) * (3 * 0.125 - 1.0), 1e-12);
}

TEST(Zernike, OrthonormalOnTheQuadratureOfTheFit)
{
    const DiscQuadrature q = DiscQuadrature::make();
    const std::vector<double> g = zernikeGram(q);
    double worst = 0;
    for (int j = 0; j < kZernikeTerms; ++j)
        for (int k = 0; k < kZernikeTerms; ++k)
            worst = std::max(worst, std::abs(g[std::size_t(j * kZernikeTerms + k)] - (j == k ? 1.0 : 0.0)));
    EXPECT_LT(worst, 1e-10);
}

namespace {

/// The sag whose wavefront against the reference sphere is w_um at (x, y): W is monotonic in z.
double sagForWavefront(double w_um, double x, double y, double reference_mm)
{
    double z = (x * x + y * y) / (2 * reference_mm);
    for (int it = 0; it < 30; ++it) {
        const double g = wavefrontError_um(z, x, y, reference_mm) - w_um;
        const double h = 1e-6;
        const double dg =
            (wavefrontError_um(z + h, x, y, reference_mm) - wavefrontError_um(z - h, x, y, reference_mm)) /
            (2 * h);
        z -= g / dg;
        if (std::abs(g) < 1e-9)
            break;
    }
    return z;
}

} // namespace

TEST(Zernike, KnownTermsComeBackFromACornealSurfaceWithinAThousandthOfAMicrometre)
{
    // A cornea-like mix up to the 6th order, µm over a 6 mm pupil.
    std::vector<double> truth(kZernikeTerms, 0.0);
    const std::map<int, double> set = {{3, -0.42}, {4, 1.10},   {5, 0.35},   {6, 0.08},  {7, -0.31},
                                       {8, 0.12},  {9, -0.05},  {11, 0.03},  {12, 0.22}, {13, -0.04},
                                       {17, 0.02}, {18, -0.03}, {24, 0.015}, {27, -0.01}};
    for (const auto& [j, v] : set)
        truth[std::size_t(j)] = v;
    const double r = 3.0, reference = 7.8;
    const CornealSurface cornea = CornealSurface::fromFunction(
        [&](double x, double y) {
            const double rho = std::min(1.0, std::hypot(x, y) / r);
            return sagForWavefront(zernikeSum(truth, rho, std::atan2(y, x)), x, y, reference);
        },
        3.2);
    const CornealWavefront w = cornealWavefront(cornea, 6.0, reference);
    ASSERT_TRUE(w.valid);
    for (int j = 1; j < kZernikeTerms; ++j)
        EXPECT_NEAR(w.c[std::size_t(j)], truth[std::size_t(j)], 0.001) << "j " << j;
}

TEST(CornealWavefront, ConicModelCorneaSphericalAberrationAgainstIndependentValues)
{
    // R 7.8 mm, Q −0.2, 6 mm pupil, reference at the apical radius.
    const double R = 7.8, Q = -0.2, n = kCornealIndex, r = 3.0;
    const CornealSurface cornea = CornealSurface::fromFunction(
        [&](double x, double y) { return conicSag_mm(R, Q, std::hypot(x, y)); }, 5.0);
    const CornealWavefront w = cornealWavefront(cornea, 6.0, R);
    ASSERT_TRUE(w.valid);

    // Independent 1: the exact optical path of the rotationally symmetric conic projected on
    // Z(4,0) by Simpson's rule in ρ (mean over the disc = ∫ W Z 2ρ dρ).
    const double f = n * R / (n - 1);
    const int N = 4000;
    double s = 0;
    for (int i = 0; i <= N; ++i) {
        const double rho = double(i) / N, h = rho * r;
        const double z = conicSag_mm(R, Q, h);
        const double W = (n * f - (z + n * std::sqrt(h * h + (f - z) * (f - z)))) * 1000.0;
        const double weight = (i == 0 || i == N) ? 1 : (i % 2 ? 4 : 2);
        s += weight * W * std::sqrt(5.0) * (6 * std::pow(rho, 4) - 6 * rho * rho + 1) * 2 * rho;
    }
    const double exact = s / (3.0 * N);
    // Independent 2: the published fourth-order (Seidel) formula of a conic refracting surface,
    // W040 = (n − 1)(Q + 1/n²) r⁴ / (8R³), of which Z(4,0) carries W040 / (6√5).
    const double seidel =
        (n - 1) * (Q + 1 / (n * n)) * std::pow(r, 4) / (8 * std::pow(R, 3)) * 1000.0 / (6 * std::sqrt(5.0));

    EXPECT_NEAR(exact, 0.2159, 0.0005);
    EXPECT_NEAR(seidel, 0.1927, 0.0005);
    EXPECT_NEAR(w.spherical_um(), exact, 0.002);
    // The fourth-order formula leaves out the sixth-order part of the conic (some 10 % at 6 mm).
    EXPECT_NEAR(w.spherical_um(), seidel, 0.03);
    // A sphere has more, an ellipse of Q = −1/n² none to fourth order.
    const CornealWavefront sphere =
        cornealWavefront(CornealSurface::fromFunction(
                             [&](double x, double y) { return conicSag_mm(R, 0.0, std::hypot(x, y)); }, 5.0),
                         6.0, R);
    EXPECT_GT(sphere.spherical_um(), w.spherical_um() + 0.1);
}

TEST(CornealWavefront, ToricCorneaGivesItsCylinderAndSteepAxis)
{
    const struct
    {
        double r1, r2;
        int axis;
    } rows[] = {{7.6, 7.9, 90}, {7.5, 8.0, 30}, {7.7, 7.85, 150}, {7.4, 7.9, 0}};
    for (const auto& row : rows) {
        const double a = row.axis * M_PI / 180.0;
        const CornealSurface cornea = CornealSurface::fromFunction(
            [&](double x, double y) {
                // Biconic of the two principal radii, steep meridian at the axis.
                const double u = x * std::cos(a) + y * std::sin(a), v = -x * std::sin(a) + y * std::cos(a);
                const double c = (u * u / row.r1 + v * v / row.r2);
                const double h2 = u * u + v * v;
                const double k = h2 > 0 ? c / h2 : 0;
                return c / (1 + std::sqrt(std::max(0.0, 1 - k * k * h2)));
            },
            5.0);
        const CornealWavefront w = cornealWavefront(cornea, 3.0, 0.5 * (row.r1 + row.r2));
        ASSERT_TRUE(w.valid);
        const double truth = 337.5 / row.r1 - 337.5 / row.r2;
        EXPECT_NEAR(w.cylinder_D(), truth, 0.03 * truth) << row.axis;
        const int d = std::abs(w.steepAxis_deg() - row.axis) % 180;
        EXPECT_LE(std::min(d, 180 - d), 1) << row.axis;
    }
}

TEST(Fft, MatchesTheDirectTransform)
{
    std::vector<std::complex<double>> x(32);
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = {std::sin(0.3 * double(i)) + 0.1 * double(i), std::cos(1.7 * double(i))};
    std::vector<std::complex<double>> y = x;
    fft(y);
    for (std::size_t k = 0; k < x.size(); ++k) {
        std::complex<double> s;
        for (std::size_t i = 0; i < x.size(); ++i)
            s += x[i] * std::polar(1.0, -2.0 * M_PI * double(k * i) / double(x.size()));
        EXPECT_NEAR(std::abs(y[k] - s), 0.0, 1e-9) << k;
    }
}

TEST(PointSpread, PerfectPupilIsTheAiryPatternAndAberrationsLowerThePeak)
{
    const std::vector<double> none(kZernikeTerms, 0.0);
    const PointSpread perfect = pointSpread(none, 6.0);
    EXPECT_NEAR(perfect.strehl, 1.0, 1e-9);
    const int c = perfect.size / 2;
    EXPECT_NEAR(perfect.intensity[std::size_t(c * perfect.size + c)], 1.0, 1e-9);
    // First dark ring of the Airy pattern at 1.22 λ/D.
    const double firstZero_arcmin = 1.22 * 0.555e-3 / 6.0 * 180 / M_PI * 60;
    EXPECT_NEAR(perfect.arcminPerSample, 0.555e-3 / (256 * 6.0 / 64) * 180 / M_PI * 60, 1e-12);
    const int ring = int(std::lround(firstZero_arcmin / perfect.arcminPerSample));
    EXPECT_LT(perfect.intensity[std::size_t(c * perfect.size + c + ring)], 0.02);

    std::vector<double> coma = none;
    coma[7] = 0.1; // λ/5.5 of vertical coma: the Maréchal estimate exp(−(2π·0.1/0.555)²)
    const PointSpread aberrated = pointSpread(coma, 6.0);
    EXPECT_NEAR(aberrated.strehl, std::exp(-std::pow(2 * M_PI * 0.1 / 0.555, 2)), 0.05);
}
