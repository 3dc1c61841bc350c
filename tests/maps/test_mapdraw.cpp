// Drawing of polar grids on synthetic data. This executable never creates a QGuiApplication:
// the mini map is drawn by a module that may be called from a process without one.
#include "ColourScale.h"
#include "MapRenderer.h"
#include "PolarGrid.h"

#include <QPainter>
#include <cmath>
#include <gtest/gtest.h>

using namespace lumetra::mapdraw;

namespace {

constexpr double kDegToRad = M_PI / 180.0;

/// Toric power on the drawing angle θ of each meridian: K1 on the steep axis, K2 across it.
PolarGrid toricGrid(double k1, double k2, int steepAxis_deg, int outerSample = 250)
{
    return PolarGrid::build(
        [&](int i, int) {
            const double t = (meridianAngle_deg(i) - steepAxis_deg) * kDegToRad;
            return k2 + (k1 - k2) * std::cos(t) * std::cos(t);
        },
        [&](int, int k) { return k <= outerSample; });
}

QColor pixelAt(const QImage& image, const QPointF& p)
{
    return image.pixelColor(int(p.x()), int(p.y()));
}

} // namespace

TEST(MeridianConvention, AnglesAndAxesFollowTheKeratometryPairs)
{
    struct Row
    {
        int meridian;
        double angle;
        int axis;
    } rows[] = {{179, 0, 0},   {89, 90, 90},    {359, 180, 0}, {269, 270, 90},
                {0, 179, 179}, {180, 359, 179}, {314, 225, 45}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.meridian);
        EXPECT_DOUBLE_EQ(meridianAngle_deg(r.meridian), r.angle);
        EXPECT_EQ(clinicalAxis_deg(r.meridian), r.axis);
        EXPECT_DOUBLE_EQ(meridianAt(r.angle), r.meridian);
        EXPECT_DOUBLE_EQ(meridianAt(r.angle - 360.0), r.meridian);
    }
    // The pair c of the keratometry (meridians c-1 and c+179) reports the axis 180 - c.
    for (int c = 1; c <= 180; ++c) {
        EXPECT_EQ(clinicalAxis_deg(c - 1), (180 - c) % 180);
        EXPECT_EQ(clinicalAxis_deg(c + 179), (180 - c) % 180);
    }
}

TEST(PolarGrid, SamplesSmoothlyBetweenMeridiansAndRings)
{
    const PolarGrid grid =
        PolarGrid::build([](int i, int k) { return i * 1000.0 + k; }, [](int, int k) { return k <= 200; });
    double v = 0;
    ASSERT_TRUE(grid.sample(10.25, 20.5, v));
    EXPECT_NEAR(v, 10250.0 + 20.5, 1e-9);
    // Across the seam 359 -> 0 the interpolation wraps instead of jumping.
    ASSERT_TRUE(grid.sample(359.5, 3.0, v));
    EXPECT_NEAR(v, 0.5 * (359003.0 + 3.0), 1e-9);
    // The drawing direction 90° is meridian 89.
    ASSERT_TRUE(grid.sampleAt(0.0, 40.0, v));
    EXPECT_NEAR(v, 89040.0, 1e-6);
    // The edge of the data: up to half a sample beyond the last valid one, not further.
    EXPECT_TRUE(grid.sample(5.0, 200.4, v));
    EXPECT_FALSE(grid.sample(5.0, 200.6, v));
    EXPECT_FALSE(grid.sample(5.0, -1.0, v));

    const ValueRange r = grid.range(10);
    EXPECT_FALSE(r.empty);
    EXPECT_DOUBLE_EQ(r.min, 0.0);
    EXPECT_DOUBLE_EQ(r.max, 359010.0);
    EXPECT_EQ(grid.outerSample(), 200);
    EXPECT_TRUE(PolarGrid().range().empty);
    EXPECT_EQ(PolarGrid().outerSample(), -1);
}

TEST(PolarGrid, PowerGridZeroMeansNoValue)
{
    const PolarGrid grid =
        PolarGrid::fromPowerGrid([](int i, int k) { return (k > 100 || i == 7) ? 0.0 : 43.0; });
    EXPECT_TRUE(grid.valid(0, 100));
    EXPECT_FALSE(grid.valid(0, 101));
    EXPECT_FALSE(grid.valid(7, 0));
    double mean = 0;
    EXPECT_FALSE(grid.meridianMean(7, 50, mean));
    ASSERT_TRUE(grid.meridianMean(8, 50, mean));
    EXPECT_DOUBLE_EQ(mean, 43.0);
    // One empty meridian between full ones still gets a value from its neighbours.
    double v = 0;
    ASSERT_TRUE(grid.sample(7.0 - 0.4, 30.0, v));
    EXPECT_DOUBLE_EQ(v, 43.0);
}

TEST(ColourScale, AbsoluteScalesAreFixed)
{
    const ColourScale power = ColourScale::absolute(Quantity::Power_D);
    EXPECT_TRUE(power.isAbsolute());
    EXPECT_EQ(power.bandCount(), ColourScale::kPaletteSize);
    EXPECT_DOUBLE_EQ(power.step(), 1.5);
    struct Row
    {
        double value;
        int band;
    } rows[] = {{0.0, 0},    {28.5, 0},  {29.99, 0}, {30.0, 1}, {43.0, 9},
                {44.99, 10}, {45.0, 11}, {67.5, 25}, {500, 25}};
    for (const Row& r : rows)
        EXPECT_EQ(power.bandOf(r.value), r.band) << r.value;
    EXPECT_EQ(power.colour(0), ColourScale::palette().front());
    EXPECT_EQ(power.colour(25), ColourScale::palette().back());
    EXPECT_EQ(power.describe(), QStringLiteral("Absoluta 1.50 D"));

    const ColourScale elevation = ColourScale::absolute(Quantity::Elevation_um);
    EXPECT_DOUBLE_EQ(elevation.step(), 10.0);
    EXPECT_EQ(elevation.bandOf(12.0), 1);
    EXPECT_EQ(elevation.unit(), QString::fromUtf8("\u00b5m"));
}

TEST(ColourScale, NormalisedScaleFollowsTheEyesRange)
{
    struct Row
    {
        double min, max, step;
        double expectStep, expectOrigin;
        int expectBands;
    } rows[] = {
        {42.2, 45.1, 0, 0.5, 42.0, 7},     // a toric eye: fine steps
        {40.0, 50.0, 0, 1.0, 40.0, 11},    // wider: 1 D
        {35.0, 55.0, 0, 1.5, 34.5, 14},    // wider still: 1.5 D
        {30.0, 90.0, 0, 1.5, 40.5, 26},    // beyond the palette: centred, ends clamp
        {43.0, 43.0, 0, 0.5, 43.0, 1},     // a sphere: one band
        {42.0, 44.0, 0.25, 0.25, 42.0, 9}, // the user's fixed increment
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.min);
        const ColourScale s = ColourScale::normalised(Quantity::Power_D, r.min, r.max, r.step);
        EXPECT_FALSE(s.isAbsolute());
        EXPECT_DOUBLE_EQ(s.step(), r.expectStep);
        EXPECT_DOUBLE_EQ(s.origin(), r.expectOrigin);
        EXPECT_EQ(s.bandCount(), r.expectBands);
        EXPECT_EQ(s.bandOf(r.min), r.expectBands == 26 ? 0 : s.bandOf(s.origin()));
        EXPECT_LE(s.lower(s.bandOf(r.max)), r.max);
    }
    // Narrow or wide, a normalised scale runs from the coldest colour to the warmest.
    const ColourScale s = ColourScale::normalised(Quantity::Power_D, 42.2, 45.1, 0);
    EXPECT_EQ(s.colour(0), ColourScale::palette().front());
    EXPECT_EQ(s.colour(s.bandCount() - 1), ColourScale::palette().back());
}

TEST(ColourScale, BarLabelsNeverRepeat)
{
    // Every band's label differs from its neighbours', whatever the step: an aberrometry scale
    // of 0.05 um read 0.4, 0.4, 0.3, 0.3 with the elevation's one decimal.
    struct Case
    {
        const char* what;
        ColourScale scale;
    } cases[] = {
        {"aberrometry 0.05 um", ColourScale::normalised(Quantity::Elevation_um, -0.37, 0.41, 0.05)},
        {"aberrometry 0.02 um", ColourScale::normalised(Quantity::Elevation_um, -0.1, 0.12, 0.02)},
        {"power 0.5 D", ColourScale::normalised(Quantity::Power_D, 41.2, 46.9, 0.5)},
        {"difference", ColourScale::centred(Quantity::Power_D, 2.7, {0.5, 1.0}, 2.0)},
        {"elevation about the sphere",
         ColourScale::centred(Quantity::Elevation_um, 38, {2.0, 5.0, 10.0}, 10.0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int b = 1; b < c.scale.bandCount(); ++b)
            EXPECT_NE(c.scale.format(c.scale.labelValue(b)), c.scale.format(c.scale.labelValue(b - 1))) << b;
    }
    // A centred scale: symmetric, zero in the middle band, labelled at band centres, no "-0".
    const ColourScale d = ColourScale::centred(Quantity::Power_D, 0.1, {0.5, 1.0}, 2.0);
    EXPECT_EQ(d.bandCount(), 9);
    EXPECT_EQ(d.colourFor(0.0), ColourScale::neutralColour());
    EXPECT_EQ(d.colourFor(0.24), ColourScale::neutralColour());
    EXPECT_EQ(d.colourFor(-0.24), ColourScale::neutralColour());
    EXPECT_NE(d.colourFor(0.26), ColourScale::neutralColour());
    EXPECT_NE(d.colourFor(0.3), d.colourFor(-0.3));
    EXPECT_EQ(d.format(d.labelValue(4)), QStringLiteral("0.00"));
    EXPECT_EQ(d.format(d.labelValue(0)), QStringLiteral("-2.00"));
    EXPECT_EQ(d.format(d.labelValue(8)), QStringLiteral("2.00"));
    EXPECT_EQ(d.format(-0.001), QStringLiteral("0.00"));
}

TEST(ColourScale, PortugueseColourNames)
{
    struct Row
    {
        const char* name;
        QColor colour;
    } rows[] = {{"Preta", Qt::black},
                {"Branca", Qt::white},
                {"BRANCA", Qt::white},
                {"Vermelha", QColor(220, 0, 0)},
                {"Azul", QColor(0, 0, 220)},
                {"Amarela", QColor(255, 230, 0)},
                {"Lilás", QColor(200, 160, 230)},
                {"", Qt::black},
                {"Selecione", Qt::black}};
    for (const Row& r : rows)
        EXPECT_EQ(colourFromName(QString::fromUtf8(r.name)), r.colour) << r.name;
}

TEST(MapRenderer, ToricGridDrawsSteepAndFlatMeridiansInTheirBands)
{
    const int steepAxis = 30;
    // K1 and K2 in the middle of their bands, so that the smooth values next to the axes stay
    // in the same band.
    const PolarGrid grid = toricGrid(45.25, 42.25, steepAxis);
    const QSize size(400, 400);
    const MapFrame frame = MapFrame::fit(QRectF(0, 0, 400, 400));
    const ColourScale scale = ColourScale::normalised(Quantity::Power_D, 42.0, 45.0, 0.5);
    const QImage image = renderColourMap(grid, scale, size, frame, Qt::white);

    for (double r : {40.0, 120.0, 220.0}) {
        for (int side : {0, 180}) {
            EXPECT_EQ(pixelAt(image, frame.polarToPixel(r, steepAxis + side)), scale.colourFor(45.25));
            EXPECT_EQ(pixelAt(image, frame.polarToPixel(r, steepAxis + 90 + side)), scale.colourFor(42.25));
        }
    }
    EXPECT_EQ(scale.colourFor(45.25), ColourScale::palette().back());
    EXPECT_EQ(scale.colourFor(42.25), ColourScale::palette().front());
    // Beyond the data (sample 250) the page shows through.
    EXPECT_EQ(pixelAt(image, frame.polarToPixel(270, 0)), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(2, 2), QColor(Qt::white));
}

TEST(MapRenderer, OverlaysAndBarDrawWithoutAGuiApplication)
{
    ASSERT_FALSE(canDrawText());
    const PolarGrid grid = toricGrid(45.0, 42.0, 90);
    const MapFrame frame = MapFrame::fit(QRectF(0, 0, 200, 200));
    const ColourScale scale = ColourScale::absolute(Quantity::Power_D);
    QImage image = renderColourMap(grid, scale, QSize(260, 200), frame);
    const QImage before = image.copy();
    QPainter p(&image);
    MapOverlay overlay;
    overlay.keratometryAxes = true;
    overlay.pointKeratometry = true;
    overlay.steepAxis_deg = 90;
    overlay.flatAxis_deg = 180;
    drawOverlays(p, frame, grid, scale, overlay);
    drawColourBar(p, QRectF(205, 5, 50, 190), scale);
    p.end();
    EXPECT_NE(image, before);
    // The bar's top cell carries the warmest colour, its bottom cell the coldest.
    EXPECT_EQ(image.pixelColor(210, 8), scale.colour(scale.bandCount() - 1));
    EXPECT_EQ(image.pixelColor(210, 192), scale.colour(0));
    EXPECT_TRUE(describePoint(grid, scale, frame, QPointF(100, 100), 0.02).contains(QStringLiteral("D")));
    EXPECT_TRUE(describePoint(grid, scale, frame, QPointF(1, 1), 0.02).isEmpty());
}
