// The tear layer under a rigid lens on its own: zero under a lens equal to the cornea, the
// sagitta difference under a steeper one, apical touch under a flatter one, the fluorescein
// brightness, and the suggested first lens.
#include "TearLayer.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace lumetra::optics;

namespace {

CornealSurface sphere(double radius_mm)
{
    return CornealSurface::fromFunction(
        [=](double x, double y) { return sphereSag_mm(radius_mm, std::hypot(x, y)); }, 6.0);
}

LensDesign monocurve(double baseCurve, double diameter)
{
    LensDesign lens;
    lens.baseCurve_mm = baseCurve;
    lens.diameter_mm = diameter;
    lens.opticZone_mm = diameter;
    return lens;
}

float thickest(const TearLayerResult& r)
{
    float worst = 0;
    for (float t : r.thickness)
        if (!std::isnan(t))
            worst = std::max(worst, t);
    return worst;
}

} // namespace

TEST(TearLayer, LensEqualToTheCorneaLeavesNoTearLayer)
{
    for (double radius : {7.2, 7.8, 8.4}) {
        const CornealSurface cornea = sphere(radius);
        const TearLayerModel model(cornea);
        const TearLayerResult r = model.compute(monocurve(radius, 9.6));
        EXPECT_NEAR(r.apicalClearance_um, 0.0, 0.05) << radius;
        EXPECT_LT(thickest(r), 0.1) << radius;
        EXPECT_FALSE(r.extrapolated);
    }
}

TEST(TearLayer, SteeperLensVaultsTheApexByTheSagittaDifferenceAtItsDiameter)
{
    const struct
    {
        double cornea, diameter;
    } rows[] = {{7.8, 9.6}, {7.8, 8.6}, {7.4, 9.2}, {8.2, 10.0}};
    for (const auto& row : rows) {
        const CornealSurface cornea = sphere(row.cornea);
        const TearLayerModel model(cornea);
        const double steeper = row.cornea - 0.1, h = row.diameter / 2;
        const TearLayerResult r = model.compute(monocurve(steeper, row.diameter));
        const double expected_um = (sphereSag_mm(steeper, h) - sphereSag_mm(row.cornea, h)) * 1000.0;
        SCOPED_TRACE(testing::Message() << row.cornea << " / " << row.diameter);
        EXPECT_NEAR(r.apicalClearance_um, expected_um, 0.05);
        // Touch at the edge, the layer thinning towards it.
        EXPECT_GT(r.apicalClearance_um, r.midPeripheral_um);
        EXPECT_GT(r.midPeripheral_um, r.edge_um);
        EXPECT_LT(r.edge_um, 0.25 * expected_um);
    }
    // 7.7 on 7.8 at 9.6 mm: 27.4 µm.
    EXPECT_NEAR((sphereSag_mm(7.7, 4.8) - sphereSag_mm(7.8, 4.8)) * 1000.0, 27.4, 0.05);
}

TEST(TearLayer, FlatterLensTouchesTheApexAndLiftsAtTheEdge)
{
    const CornealSurface cornea = sphere(7.8);
    const TearLayerModel model(cornea);
    LensDesign lens = monocurve(8.0, 9.2);
    const TearLayerResult r = model.compute(lens);
    EXPECT_NEAR(r.apicalClearance_um, 0.0, 1e-9);
    EXPECT_GT(r.edge_um, 15.0);
    // A peripheral curve adds edge lift to the same lens.
    lens.opticZone_mm = 7.8;
    EXPECT_GT(model.compute(lens).edge_um, r.edge_um + 5.0);
}

TEST(TearLayer, FluoresceinIsDarkUnderAFewMicrometresAndBrightestNearTwenty)
{
    EXPECT_EQ(fluoresceinIntensity(0.0), 0.0);
    EXPECT_EQ(fluoresceinIntensity(2.0), 0.0);
    EXPECT_LT(fluoresceinIntensity(5.0), 0.1);
    EXPECT_DOUBLE_EQ(fluoresceinIntensity(20.0), 1.0);
    double last = 0;
    for (double t = 0; t <= 20.0; t += 0.5) {
        EXPECT_GE(fluoresceinIntensity(t), last) << t;
        last = fluoresceinIntensity(t);
    }
    EXPECT_LT(fluoresceinIntensity(100.0), 1.0);
    EXPECT_GT(fluoresceinIntensity(100.0), 0.7);
    EXPECT_GT(fluoresceinColour(20.0)[1], 240);
    EXPECT_LT(fluoresceinColour(1.0)[1], 40);
}

TEST(TearLayer, SuggestedFirstLensFollowsTheFlatK)
{
    const struct
    {
        double flat, steep, baseCurve;
    } rows[] = {{43.0, 43.0, 7.85}, {42.0, 43.0, 8.00}, {44.0, 47.0, 7.55}};
    for (const auto& row : rows) {
        CentralKeratometry k;
        k.valid = true;
        k.flatK_D = row.flat;
        k.steepK_D = row.steep;
        QString rule;
        const LensDesign lens = suggestFirstLens(k, &rule);
        EXPECT_NEAR(lens.baseCurve_mm, row.baseCurve, 1e-9) << row.flat << "/" << row.steep;
        EXPECT_TRUE(rule.contains(QStringLiteral("K plano"))) << rule.toStdString();
    }
}
