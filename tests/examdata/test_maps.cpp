// Map computation against independent truth: the spline, the transforms of model corneas,
// the reconstruction through the cone geometry, and the keratometry rules.
#include "ExamErrors.h"
#include "ExamFixtures.h"
#include "MessageService.h"
#include "Spline.h"
#include "UBFuncoesMapas.h"

#include <gtest/gtest.h>
#include <memory>

using namespace lumetra;
using namespace lumetra::test;

namespace {

const ConeLibrary& cone()
{
    static ConeLibrary lib;
    if (!lib.loaded()) {
        EXPECT_TRUE(lib.bind(stagedConeLibrary())) << lib.errorText().toStdString();
    }
    return lib;
}

/// An exam and the computation object on it, as the report computation builds them.
struct Fixture
{
    explicit Fixture(ModelExam e, QString type = QStringLiteral("4"), int rings = 32)
        : exam(std::move(e)), coneType(std::move(type)), N(rings),
          maps(std::make_unique<TBFuncoesMapas>(exam.D, exam.m, exam.n, F, Z0, coneType, N, &cone()))
    {
    }
    ModelExam exam;
    double F = kF;
    double Z0 = kZ0;
    QString coneType;
    int N;
    std::unique_ptr<TBFuncoesMapas> maps;
};

ModelExam sphereExam(double R, int rings = 32)
{
    return modelExam(Surface::sphere(R), cone().load(QStringLiteral("4"), kZ0), rings);
}

/// Same ring positions on every meridian, power given per meridian (constant along it).
ModelExam patternExam(const std::function<double(int)>& power)
{
    ModelExam e = sphereExam(7.8);
    for (int i = 0; i < kMeridians; ++i)
        for (int j = 0; j <= 32; ++j)
            e.D[i][j] = power(i);
    return e;
}

double maxAbsError(const std::function<double(double)>& f, const std::vector<double>& x, double yp1,
                   double ypn, double from, double to)
{
    std::vector<double> y(x.size()), y2(x.size()), u(x.size());
    for (size_t i = 0; i < x.size(); ++i)
        y[i] = f(x[i]);
    spline(x.data(), y.data(), int(x.size()), yp1, ypn, y2.data(), u.data());
    double worst = 0;
    for (double t = from; t <= to; t += (to - from) / 997)
        worst = std::max(worst, std::abs(splint(x.data(), y.data(), y2.data(), int(x.size()), t) - f(t)));
    return worst;
}

} // namespace

TEST(Spline, ReproducesACubicWithMatchingEndSlopesAndConvergesOnSmoothFunctions)
{
    auto cubic = [](double x) { return 2 - 3 * x + 0.5 * x * x - 0.25 * x * x * x; };
    auto cubicSlope = [](double x) { return -3 + x - 0.75 * x * x; };
    const std::vector<double> uneven = {0.0, 0.3, 1.1, 1.5, 2.6, 3.0};
    EXPECT_LT(maxAbsError(cubic, uneven, cubicSlope(0), cubicSlope(3), 0, 3.4), 1e-12); // beyond: same cubic

    // Clamped with exact slopes the error falls as the fourth power of the spacing.
    double previous = 0;
    for (int n : {5, 9, 17, 33, 65}) {
        std::vector<double> x(n);
        for (int i = 0; i < n; ++i)
            x[i] = 3.0 * i / (n - 1);
        const double err =
            maxAbsError([](double t) { return std::sin(t); }, x, std::cos(0.0), std::cos(3.0), 0, 3);
        if (previous > 0) {
            EXPECT_GT(previous / err, 12.0) << "n = " << n;
        }
        previous = err;
    }
    EXPECT_LT(previous, 1e-7);

    // The natural end condition: a straight line stays straight.
    const std::vector<double> x = {0, 1, 2, 4};
    EXPECT_LT(maxAbsError([](double t) { return 1 + 2 * t; }, x, 1e31, 1e31, 0, 4), 1e-12);

    double y2[2], u[2];
    const double xs[] = {1, 1}, ys[] = {0, 1};
    EXPECT_THROW(spline(xs, ys, 2, 0, 0, y2, u), SplineError);

    // Evaluation across a zero-width interval carries the routine's own diagnostic.
    const double none[] = {0, 0};
    try {
        splint(xs, ys, none, 2, 1.0);
        ADD_FAILURE() << "no error for a zero-width interval";
    } catch (const SplineError& e) {
        EXPECT_STREQ(e.what(), "pause in routine splint\nbad XA input");
    }
}

TEST(Interpola, AxialGridFollowsTheRingsAndStopsBelowTheOutermostRing)
{
    Fixture f(sphereExam(7.8));
    // Meridian 10: a 20-ring limit; its ring 20 bounds the samples.
    f.exam.n[10] = 20;
    f.maps->DefineTipoMapa(0);
    const auto& g = f.maps->gradePotencia();
    const double P = kKeratometric / 7.8;
    const int last0 = int(std::ceil(f.exam.m[0][32])) - 1;
    const int last10 = int(std::ceil(f.exam.m[10][20])) - 1;
    for (int k = 0; k <= 300; ++k) {
        EXPECT_EQ(g[0][k], k <= last0 ? std::round(P * 100) / 100 : 0.0) << k;
        EXPECT_EQ(g[10][k] != 0, k <= last10) << k;
    }
    EXPECT_EQ(f.maps->CurvaturaMaxima(), std::round(P * 100) / 100);
    EXPECT_EQ(f.maps->nomeMapa(), QStringLiteral("Axial"));
}

TEST(Interpola, SamplePositionsHalfwayRoundToTheEvenIndex)
{
    // Ring positions shifted by half an image unit: samples fall at 0.5, 1.5, 2.5, ... and go to
    // the even indices 0, 2, 2, 4, 4, ...; odd indices stay empty.
    ModelExam e = sphereExam(7.8);
    for (int j = 0; j <= 32; ++j)
        e.m[0][j] += 0.5;
    Fixture f(e);
    f.maps->DefineTipoMapa(0);
    const auto& g = f.maps->gradePotencia()[0];
    for (int k = 0; k < 100; ++k)
        EXPECT_EQ(g[k] != 0, k % 2 == 0) << k;
}

TEST(Interpola, SamplesRunFromTheFirstRingInUnitStepsAndStayInsideTheGrid)
{
    // Ring positions X[j] = first + step * j, constant power: the filled samples show where the
    // sampling starts and stops. first = -2.3: x = -2.3, -1.3, -0.3, ... gives k = -2, -1, 0, ...
    // (not stored below 0) and runs past 300 (not stored above).
    struct Row
    {
        double first, step;
        int lo, hi;
    };
    const Row rows[] = {{-2.3, 10.0, 0, 300}, // 317.7 beyond the grid
                        {10.6, 7.0, 11, 234}, // x < 234.6: last x 233.6 -> 234
                        {0.0, 7.0, 0, 223}};  // x < 224: the outermost ring itself is not sampled
    for (const Row& r : rows) {
        SCOPED_TRACE(r.first);
        ModelExam e = sphereExam(7.8);
        for (int j = 0; j <= 32; ++j) {
            e.m[0][j] = r.first + r.step * j;
            e.D[0][j] = 43.0;
        }
        Fixture f(e);
        f.maps->DefineTipoMapa(0);
        const auto& g = f.maps->gradePotencia()[0];
        for (int k = 0; k <= 300; ++k)
            EXPECT_EQ(g[k], k >= r.lo && k <= r.hi ? 43.0 : 0.0) << k;
    }
}

TEST(Interpola, FewerThanTwoRingsLeaveTheMeridianEmptyAndBadInputReturnsTheMessage)
{
    // The computation tells its caller and opens no box of its own.
    RecordingMessageService rec;
    ScopedMessageService guard(&rec);
    Fixture f(sphereExam(7.8));
    f.exam.n[3] = 1;
    f.exam.n[4] = 0;
    f.maps->DefineTipoMapa(0);
    for (int k = 0; k <= 300; ++k) {
        EXPECT_EQ(f.maps->gradePotencia()[3][k], 0.0);
        EXPECT_EQ(f.maps->gradePotencia()[4][k], 0.0);
    }
    EXPECT_TRUE(f.maps->mensagens().isEmpty());
    EXPECT_THROW(f.maps->Ceratometria(1.5), EMathError); // an empty meridian has no mean

    // Equal ring positions near the start of meridian 8 (index 7): that meridian cannot carry a
    // spline and stays without values; the message says so once, and every other meridian,
    // before and after it, is interpolated.
    Fixture g(sphereExam(7.8));
    g.exam.m[7][2] = g.exam.m[7][1];
    g.maps->DefineTipoMapa(0);
    ASSERT_EQ(g.maps->mensagens().size(), 1);
    EXPECT_EQ(g.maps->mensagens()[0],
              QStringLiteral(
                  "Problemas na interpolação dos valores de dioptria e/ou cálculo dos raios de curvatura.\n"
                  "Meridianos deixados sem valores no mapa: 8."));
    EXPECT_GT(g.maps->gradePotencia()[6][50], 0.0);
    EXPECT_EQ(g.maps->gradePotencia()[7][50], 0.0);
    EXPECT_GT(g.maps->gradePotencia()[8][50], 0.0);

    g.maps->Interpola(QStringLiteral("elevação"));
    ASSERT_EQ(g.maps->mensagens().size(), 2);
    EXPECT_EQ(
        g.maps->mensagens()[1],
        QStringLiteral("Parametro destMatrix incorreto. Seu valor deve ser elevDiff, elevBFS ou elevCornea"));
    EXPECT_TRUE(rec.shown.isEmpty());
}

TEST(Transforms, TangentialOfASphereIsItsAxialMapAndAConeApexReadsSteeper)
{
    Fixture sphere(sphereExam(7.8));
    const TMatrizAngAnel axial = sphere.exam.D;
    sphere.maps->DefineTipoMapa(1);
    for (int j = 0; j <= 32; ++j)
        EXPECT_NEAR(sphere.exam.D[0][j], axial[0][j], 1e-9) << j;
    EXPECT_EQ(sphere.maps->nomeMapa(), QStringLiteral("Tangencial"));

    // A meridian through a cone: a protrusion of 5 um, 0.6 mm wide, 2 mm from the axis.
    const Surface kc = Surface::bump(7.8, 0.005, 0.6, 2.0);
    ModelExam e = modelExam(kc, cone().load(QStringLiteral("4"), kZ0), 32);
    e.n[5] = 20;
    Fixture axialMap(e), tangentialMap(e);
    axialMap.maps->DefineTipoMapa(0);
    tangentialMap.maps->DefineTipoMapa(1);
    const auto& D = tangentialMap.exam.D;
    EXPECT_DOUBLE_EQ(D[0][0], kc.axialPower(0));
    for (int j = 1; j <= 32; ++j)
        EXPECT_NEAR(D[0][j], kc.tangentialPower(e.h[j]), 0.05) << "ring " << j << " h " << e.h[j];
    for (int j = 21; j <= 32; ++j)
        EXPECT_EQ(D[5][j], 0.0);
    EXPECT_GT(tangentialMap.maps->CurvaturaMaxima(), axialMap.maps->CurvaturaMaxima() + 1.0);
}

TEST(Transforms, RefractiveOfASphereMatchesAnIndependentSnellTrace)
{
    for (double R : {7.0, 7.8, 8.6}) {
        SCOPED_TRACE(R);
        Fixture f(sphereExam(R));
        const std::vector<double> h = f.exam.h;
        f.maps->DefineTipoMapa(2);
        const auto& D = f.exam.D;
        EXPECT_DOUBLE_EQ(D[0][0], kKeratometric / R);
        double previous = kKeratometric / R;
        for (int j = 1; j <= 32; ++j) {
            // Vector Snell: ray (0, -1) into the eye at (h, -sag), unit normal from the centre.
            const double n1 = 1.0, n2 = 1.3375;
            const double px = h[j], pz = -(R - std::sqrt(R * R - h[j] * h[j]));
            const double nx = px / R, nz = (pz + R) / R;
            const double dx = 0, dz = -1, cosi = -(dx * nx + dz * nz), eta = n1 / n2;
            const double cost = std::sqrt(1 - eta * eta * (1 - cosi * cosi));
            const double tx = eta * dx + (eta * cosi - cost) * nx, tz = eta * dz + (eta * cosi - cost) * nz;
            const double zAxis = pz + tz * (-px / tx); // where the refracted ray meets the axis
            const double expected = 1000 * n2 / -zAxis;
            EXPECT_NEAR(D[0][j], expected, 0.005) << "ring " << j;
            EXPECT_GT(D[0][j], previous);
            previous = D[0][j];
        }
        EXPECT_GT(D[0][32] - kKeratometric / R, 1.0); // spherical aberration at 4.5 mm
    }
}

TEST(Elevation, SphereSeenThroughTheConeReconstructsItsSagAndBestFitSphere)
{
    // Bound: the ring-to-ring Taylor step with backward-difference derivatives errs by about
    // z''' delta^3 / 12 per step, so summed over the rings by delta^2 / 12 * (z''(h_N) - z''(h_1))
    // = 0.135^2 / 12 * (0.236 - 0.128) mm = 0.16 um for R = 7.8; the first ring's parabola and
    // small-angle slope add below 0.01 um. 1 um leaves room for the other radii.
    const double bound_um = 1.0;
    for (double R : {7.0, 7.8, 8.6}) {
        SCOPED_TRACE(R);
        const Surface s = Surface::sphere(R);
        Fixture f(sphereExam(R));
        f.maps->DefineTipoMapa(3);
        EXPECT_EQ(f.maps->nomeMapa(), QStringLiteral("Elevação"));
        EXPECT_NEAR(f.maps->raioEsferaReferencia(), R, 1e-9);
        for (int i : {0, 123, 359}) {
            for (int j = 0; j <= 32; ++j) {
                EXPECT_NEAR(f.maps->matrizZc()[i][j], 1000 * s.z(f.exam.h[j]), bound_um) << i << "/" << j;
                EXPECT_NEAR(f.maps->matrizZs()[i][j], 1000 * s.z(f.exam.h[j]), 1e-9);
            }
        }
        // On the grid the spline adds its own error: its start and end slopes are the secants
        // of the first and last intervals, and past ring N - 1 the last cubic runs on to ring N.
        const auto& g = f.maps->gradeElevacao();
        double inner = 0, apex = 0, outer = 0, bfs = 0, diff = 0;
        for (int k = 0; k <= 300 && k < f.exam.m[200][32]; ++k) {
            const double err = std::abs(g[200][k].cornea - 1000 * s.z(k * kF));
            (k < f.exam.m[200][1]     ? apex
             : k <= f.exam.m[200][31] ? inner
                                      : outer) = std::max(k < f.exam.m[200][1]     ? apex
                                                          : k <= f.exam.m[200][31] ? inner
                                                                                   : outer,
                                                          err);
            bfs = std::max(bfs, std::abs(g[200][k].bfs - 1000 * s.z(k * kF)));
            diff = std::max(diff, std::abs(g[200][k].diff));
        }
        // Measured: about 1 um before ring 1 (secant start slope over 0.3 mm), 0.5 um between
        // the rings, up to 7 um in the run-on beyond ring 31.
        EXPECT_LT(apex, 1.5);
        EXPECT_LT(inner, bound_um);
        EXPECT_LT(outer, 10.0);
        EXPECT_LT(bfs, 10.0);
        EXPECT_LT(diff, bound_um);
        // The power map of the elevation type is the axial one.
        EXPECT_NEAR(f.maps->gradePotencia()[0][100], kKeratometric / R, 0.006);
    }
}

TEST(Elevation, AnotherMapTypeLeavesNoElevationBehind)
{
    Fixture f(sphereExam(7.8));
    f.maps->DefineTipoMapa(3);
    ASSERT_GT(f.maps->gradeElevacao()[0][50].cornea, 0.0);
    f.maps->DefineTipoMapa(0);
    for (int k = 0; k <= 300; ++k) {
        const TElevacao& v = f.maps->gradeElevacao()[0][k];
        ASSERT_TRUE(v.diff == 0 && v.bfs == 0 && v.cornea == 0) << k;
    }
}

TEST(Elevation, WithoutConeDataNothingIsDrawn)
{
    RecordingMessageService rec;
    ScopedMessageService guard(&rec);
    Fixture f(sphereExam(7.8), QStringLiteral("9"));
    f.maps->DefineTipoMapa(3);
    ASSERT_EQ(f.maps->mensagens().size(), 1);
    EXPECT_TRUE(f.maps->mensagens()[0].contains(QStringLiteral("tipo de cone")))
        << f.maps->mensagens()[0].toStdString();
    EXPECT_EQ(f.maps->gradeElevacao()[0][50].cornea, 0.0);

    Fixture r(sphereExam(7.8), QStringLiteral("9"));
    const TMatrizAngAnel before = r.exam.D;
    r.maps->DefineTipoMapa(2);
    EXPECT_EQ(r.maps->mensagens().size(), 1);
    EXPECT_EQ(r.exam.D, before);
    EXPECT_EQ(r.maps->gradePotencia()[0][50], 0.0); // no axial values under the refractive name
    EXPECT_TRUE(rec.shown.isEmpty());
}

TEST(Orthokeratology, TypesSetEveryRingLimitToTheRingCount)
{
    for (int type : {4, 5, 6, 4 + 128}) {
        Fixture f(sphereExam(7.8));
        f.exam.n[17] = 12;
        f.maps->DefineTipoMapa(type);
        for (int v : f.exam.n)
            ASSERT_EQ(v, 32) << type;
    }
}

TEST(Ceratometria, ToricPatternGivesItsPowersAndAxes)
{
    // Steep meridian pair at memory meridians s and s + 180: pair c = s + 1, steep axis 180 - c.
    struct Row
    {
        int steepMeridian;
        int steepAxis;
        int flatAxis;
    };
    const Row rows[] = {{0, 179, 89}, {44, 135, 45}, {89, 90, 180}, {119, 60, 150}, {179, 0, 90}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.steepMeridian);
        // Power falls 0.05 D per degree away from the steep meridian: distinct after the grid's
        // rounding to two decimals, so no neighbouring pair ties with the steepest.
        Fixture f(patternExam([&](int i) {
            const int d = ((i - r.steepMeridian) % 180 + 180) % 180;
            return 44.5 - 0.05 * std::min(d, 180 - d);
        }));
        f.maps->DefineTipoMapa(0);
        const TDadosCeratometria k = f.maps->Ceratometria(1.5);
        EXPECT_EQ(k.eixoCurvo, r.steepAxis);
        EXPECT_EQ(k.eixoPlano, r.flatAxis);
        EXPECT_NEAR(k.K1, 44.5, 1e-9);
        EXPECT_NEAR(k.K2, 40.0, 1e-9);
        EXPECT_NEAR(k.deltaK, 4.5, 1e-9);
        EXPECT_NEAR(k.R1, 337.5 / 44.5, 1e-9);
        EXPECT_NEAR(k.R2, 337.5 / 40.0, 1e-9);
        EXPECT_NEAR(k.deltaR, 337.5 / 44.5 - 337.5 / 40.0, 1e-9);
        EXPECT_EQ(k.zona, 1.5);
    }
}

TEST(Ceratometria, TiesGoToTheHighestPairAndTheZoneUsesOnlyItsSamples)
{
    // A sphere: every pair equal, so pair 180 wins: axes 0 and 90.
    Fixture f(sphereExam(7.8));
    f.maps->DefineTipoMapa(0);
    TDadosCeratometria k = f.maps->Ceratometria(1.5);
    EXPECT_EQ(k.eixoCurvo, 0);
    EXPECT_EQ(k.eixoPlano, 90);

    // Two equal steep pairs (meridians 30 and 100): pair 101 wins over pair 31.
    Fixture t(patternExam([](int i) { return (i % 180 == 30 || i % 180 == 100) ? 45.0 : 42.0; }));
    t.maps->DefineTipoMapa(0);
    k = t.maps->Ceratometria(1.5);
    EXPECT_EQ(k.eixoCurvo, 180 - 101);
    EXPECT_EQ(k.K1, 45.0);
    EXPECT_EQ(k.K2, 42.0);

    // Values outside the zone (beyond sample 75 = 1.5 mm / 0.02) do not count.
    ModelExam e = sphereExam(7.8);
    for (int i = 0; i < kMeridians; ++i)
        for (int j = 0; j <= 32; ++j)
            e.D[i][j] = e.h[j] <= 3.0 ? 43.0 : 50.0 + i % 7;
    Fixture z(e);
    z.maps->DefineTipoMapa(0);
    k = z.maps->Ceratometria(1.5);
    EXPECT_NEAR(k.K1, 43.0, 1e-9);
    EXPECT_NEAR(k.K2, 43.0, 1e-9);
}

TEST(Ceratometria, TheZoneEndsAtItsSampleRoundedHalfToEven)
{
    // Power rising 0.02 D per image unit from 40 D: the mean over samples 0..K is 40 + 0.01 K,
    // so K1 names the last sample taken. F = 0.25 makes z / F exact.
    ModelExam e = sphereExam(7.8);
    for (int i = 0; i < kMeridians; ++i)
        for (int j = 0; j <= 32; ++j) {
            e.m[i][j] = 7.0 * j;
            e.D[i][j] = 40.0 + 0.02 * e.m[i][j];
        }
    Fixture f(e);
    f.maps->DefineTipoMapa(0);
    f.F = 0.25;
    struct Row
    {
        double zone_mm;
        int K;
    };
    const Row rows[] = {{18.625, 74}, {18.75, 75}, {18.875, 76}, {0.125, 0}}; // 74.5, 75, 75.5, 0.5
    for (const Row& r : rows) {
        const TDadosCeratometria k = f.maps->Ceratometria(r.zone_mm);
        EXPECT_NEAR(k.K1, 40.0 + 0.01 * r.K, 1e-9) << r.zone_mm;
        EXPECT_NEAR(k.K2, k.K1, 1e-12) << r.zone_mm;
    }
}

TEST(Elevation, DifferenceMapDrawsABumpUpwardsWhateverItsHeight)
{
    // A ridge 1.5 mm from the axis on a 7.8 mm sphere: the best-fit sphere comes from the mean
    // power, so with the higher ridge the mean corneal sag falls below the sphere's. The
    // difference is the cornea against the sphere for both, the ridge reading the highest.
    for (double height_um : {30.0, 60.0}) {
        SCOPED_TRACE(height_um);
        Fixture f(modelExam(Surface::bump(7.8, height_um / 1000.0, 0.5, 1.5),
                            cone().load(QStringLiteral("4"), kZ0), 32));
        f.maps->DefineTipoMapa(3);
        const auto& g = f.maps->gradeElevacao();
        const int ridge = int(std::lround(1.5 / kF));
        const double top = g[40][size_t(ridge)].diff;
        for (int k : {int(0.3 / kF), int(3.0 / kF)})
            EXPECT_GT(top - g[40][size_t(k)].diff, 0.5 * height_um) << "sample " << k;
    }
}

namespace {

// The exam as its files keep it: powers and ring positions with two decimals.
ModelExam roundedAsStored(ModelExam e)
{
    for (auto* matrix : {&e.D, &e.m})
        for (auto& row : *matrix)
            for (double& v : row)
                v = std::round(v * 100.0) / 100.0;
    return e;
}

Surface conic(double R, double Q)
{
    const double c = 1 / R, p = 1 + Q;
    return {[=](double h) { return c * h * h / (1 + std::sqrt(1 - p * c * c * h * h)); },
            [=](double h) { return c * h / std::sqrt(1 - p * c * c * h * h); },
            [=](double h) { return c / std::pow(1 - p * c * c * h * h, 1.5); }};
}

// Largest |tangential - exact| over the rings of meridian 0.
double tangentialError(const ModelExam& stored, const Surface& s)
{
    Fixture f(stored);
    f.maps->DefineTipoMapa(1);
    double worst = 0;
    for (int j = 1; j <= 32; ++j)
        worst = std::max(worst, std::abs(f.exam.D[0][j] - s.tangentialPower(stored.h[j])));
    return worst;
}

} // namespace

TEST(Transforms, TangentialOfTwoDecimalDataReadsWithinATenthOfTheSurface)
{
    const ConeData c = cone().load(QStringLiteral("4"), kZ0);
    // Smooth corneas: a Q -0.2 asphere and the principal meridians of a 4 D toric.
    for (const auto& [name, s] :
         {std::pair{"Q -0.2", conic(7.8, -0.2)}, std::pair{"toric steep", conic(7.3, 0.0)},
          std::pair{"toric flat", conic(8.0, 0.0)}, std::pair{"Q +0.3", conic(7.6, 0.3)}}) {
        SCOPED_TRACE(name);
        EXPECT_LT(tangentialError(roundedAsStored(modelExam(s, c, 32)), s), 0.10);
    }
    // A keratoconus: its peak keeps the height the unrounded data give it.
    for (double height_mm : {0.02, 0.06}) {
        SCOPED_TRACE(height_mm);
        const Surface kc = Surface::bump(7.6, height_mm, 0.6, 1.5);
        const ModelExam exact = modelExam(kc, c, 32);
        Fixture unrounded(exact), stored(roundedAsStored(exact));
        unrounded.maps->DefineTipoMapa(1);
        stored.maps->DefineTipoMapa(1);
        double peakExact = 0, peakStored = 0;
        for (int j = 1; j <= 32; ++j) {
            peakExact = std::max(peakExact, unrounded.exam.D[0][j]);
            peakStored = std::max(peakStored, stored.exam.D[0][j]);
        }
        EXPECT_NEAR(peakStored, peakExact, 0.2);
    }
}
