// The simulated instrument's parts on their own: bitmap codec, cone profile, model-eye file.
#include "Bmp.h"
#include "CameraNoise.h"
#include "ConeGeometry.h"
#include "ModelEyeFile.h"
#include "Renderer.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

using namespace lumetra::sim;

TEST(SimBitmap, RoundTripKeepsGreyLevels)
{
    GrayImage image(7, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 7; ++x)
            image.at(x, y) = float(x * 30 + y);
    const std::vector<uint8_t> bytes = encodeBmp(image);
    GrayImage back;
    ASSERT_TRUE(decodeBmp(bytes.data(), bytes.size(), back));
    ASSERT_EQ(back.width, 7);
    ASSERT_EQ(back.height, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 7; ++x)
            EXPECT_NEAR(back.at(x, y), x * 30 + y, 0.51) << x << "," << y;
}

TEST(SimBitmap, RefusesWhatIsNotAnUncompressedBitmap)
{
    GrayImage image(4, 4, 100.0f);
    const std::vector<uint8_t> good = encodeBmp(image);
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> truncated(good.begin(), good.end() - 10);
    std::vector<uint8_t> compressed = good;
    compressed[30] = 1; // RLE8
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    png.resize(200, 0);
    // Pixels that would start inside the headers: the image would be made of header bytes.
    std::vector<uint8_t> pixelsInHeader = good;
    pixelsInHeader[10] = 20;
    std::vector<uint8_t> pixelsAtZero = good;
    pixelsAtZero[10] = 0;
    // The most negative height (a top-down bitmap of 2^31 rows): refused, not negated.
    std::vector<uint8_t> minHeight = good;
    minHeight[22] = minHeight[23] = minHeight[24] = 0;
    minHeight[25] = 0x80;
    const Case cases[] = {{"empty", {}},
                          {"png", png},
                          {"truncated", truncated},
                          {"compressed", compressed},
                          {"pixels inside the header", pixelsInHeader},
                          {"pixels at offset 0", pixelsAtZero},
                          {"height INT_MIN", minHeight}};
    for (const Case& c : cases) {
        GrayImage out;
        std::string why;
        EXPECT_FALSE(decodeBmp(c.bytes.data(), c.bytes.size(), out, &why)) << c.name;
        EXPECT_FALSE(why.empty()) << c.name;
    }
}

TEST(SimCone, WallPassesThroughEverySourceAndRejectsBadGeometry)
{
    const ConeGeometry cone({80, 70, 60, 50}, {5, 10, 16, 23});
    ASSERT_TRUE(cone.valid());
    for (int r = 1; r <= 4; ++r) {
        double z, y;
        cone.wallAt(r, z, y);
        EXPECT_NEAR(z, cone.axial_mm(r), 1e-12);
        EXPECT_NEAR(y, cone.radial_mm(r), 1e-12);
    }
    EXPECT_NEAR(cone.shifted(0.5).axial_mm(2), 70.5, 1e-12);
    EXPECT_FALSE(ConeGeometry({80, 70}, {5, 10}).valid());         // too few rings
    EXPECT_FALSE(ConeGeometry({80, 85, 60}, {5, 10, 16}).valid()); // not receding
}

TEST(SimModelEye, FileReadsBothSeparatorsAndRefusesBadValues)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("olho.ini");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[INSTRUMENTO]\r\nRUIDO=4\r\n[OD]\r\nR1=7,5\r\nR2=8.1\r\nEIXO=95\r\nQ=-0.2\r\n"
            "[OS]\r\nR1=abc\r\n[XX]\r\nR1=8\r\nR2=7\r\n");
    f.close();
    ModelEye eye;
    QString error;
    ASSERT_TRUE(loadModelEye(path, "OD", eye, &error)) << error.toStdString();
    EXPECT_DOUBLE_EQ(eye.r1_mm, 7.5);
    EXPECT_DOUBLE_EQ(eye.r2_mm, 8.1);
    EXPECT_DOUBLE_EQ(eye.axis_deg, 95);
    EXPECT_DOUBLE_EQ(eye.q, -0.2);
    EXPECT_DOUBLE_EQ(eye.noise_grey, 4);

    EXPECT_FALSE(loadModelEye(path, "OS", eye, &error));
    EXPECT_TRUE(error.contains("R1")) << error.toStdString();
    EXPECT_FALSE(loadModelEye(path, "XX", eye, &error)); // steep radius flatter than flat one
    EXPECT_FALSE(loadModelEye(dir.filePath("nenhum.ini"), "OD", eye, &error));
    EXPECT_TRUE(error.contains("não encontrado"));

    // What saveModelEye writes reads back the same.
    ModelEye written;
    written.r1_mm = 7.1;
    written.r2_mm = 7.9;
    written.axis_deg = 12;
    written.upperLid_mm = 3.5;
    written.keratoconus = {true, 0.5, -1.2, 40.0, 0.8};
    ASSERT_TRUE(saveModelEye(dir.filePath("b.ini"), "OS", written));
    ASSERT_TRUE(loadModelEye(dir.filePath("b.ini"), "OS", eye, &error));
    EXPECT_DOUBLE_EQ(eye.r1_mm, 7.1);
    EXPECT_DOUBLE_EQ(eye.upperLid_mm, 3.5);
    EXPECT_TRUE(eye.keratoconus.present);
    EXPECT_DOUBLE_EQ(eye.keratoconus.height_um, 40.0);
}

TEST(SimModelEye, TheVertexIsWhereTheSurfaceFacesTheInstrument)
{
    // The operator focuses on the corneal reflex: a cone on the apex lifts it by the cone's
    // height, a cone off the apex moves it towards the cone and lifts it by less, and a regular
    // cornea's vertex is its apex, decentred with it.
    struct Case
    {
        const char* name;
        double height_um, width_mm, x_mm, y_mm, dx_mm;
        double lift_mm; ///< expected, within 1e-6 (-1: between 0 and the height)
        bool movesTowardsTheCone;
    } cases[] = {
        {"regular", 0, 1, 0, 0, 0, 0.0, false},
        {"regular, decentred", 0, 1, 0, 0, 0.7, 0.0, false},
        {"200 um x 2 mm on the apex", 200, 2, 0, 0, 0, 0.2, false},
        {"60 um x 1 mm at 0.8 mm", 60, 1, 0, -0.8, 0, -1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModelEye e = ModelEye::toric(7.6, 7.7, 40);
        e.dx_mm = c.dx_mm;
        e.keratoconus = {c.height_um > 0, c.x_mm, c.y_mm, c.height_um, c.width_mm};
        double x, y, sx, sy;
        e.vertex(x, y);
        ASSERT_TRUE(e.gradient(x, y, sx, sy));
        EXPECT_NEAR(sx, 0.0, 1e-6);
        EXPECT_NEAR(sy, 0.0, 1e-6);
        if (c.lift_mm >= 0) {
            EXPECT_NEAR(e.vertexLift_mm(), c.lift_mm, 1e-6);
        } else {
            EXPECT_GT(e.vertexLift_mm(), 0.0);
            EXPECT_LT(e.vertexLift_mm(), c.height_um * 1e-3);
        }
        if (c.movesTowardsTheCone) {
            EXPECT_LT(y, -0.05);
        } else {
            EXPECT_NEAR(x, c.dx_mm, 1e-6);
            EXPECT_NEAR(y, 0.0, 1e-6);
        }
    }
}

TEST(SimRenderer, ReflectionOfASphereLandsWhereTheReflectionLawSays)
{
    // On a sphere the ray reflected at height h leaves at 2 asin(h / R) from the axis; the ring
    // index found must be the wall point that ray reaches.
    const ConeGeometry cone({80, 70, 60, 50, 40}, {5, 10, 16, 23, 31});
    const ModelEye eye = ModelEye::sphere(7.8);
    for (double h : {0.5, 1.0, 1.6}) {
        double u;
        ASSERT_TRUE(reflectedRingIndex(eye, cone, h, 0.0, u));
        double z, y, s;
        cone.wallAt(u, z, y);
        ASSERT_TRUE(eye.sag(h, 0.0, s));
        const double angle = 2.0 * std::asin(h / 7.8);
        EXPECT_NEAR(std::atan2(y - h, z + s), angle, 1e-6) << h;
    }
}

namespace {

/// A 32-ring cone of the instrument's proportions (its true geometry comes from ViruZere.so).
ConeGeometry thirtyTwoRings()
{
    std::vector<double> axial, radial;
    for (int r = 0; r < 32; ++r) {
        axial.push_back(78.0 - 1.15 * r + 0.004 * r * r);
        radial.push_back(3.2 + 0.95 * r + 0.01 * r * r);
    }
    return ConeGeometry(axial, radial);
}

/// An eye with everything the camera models: toric, aspheric, decentred, a cone, a tear film,
/// lids, defocus and noise.
ModelEye busyEye()
{
    ModelEye e;
    e.r1_mm = 7.3;
    e.r2_mm = 7.9;
    e.axis_deg = 35;
    e.q = -0.3;
    e.dx_mm = 0.3;
    e.dy_mm = -0.2;
    e.keratoconus = {true, 0.6, -0.9, 70.0, 0.8};
    e.tearFilm_um = 1.5;
    e.tearFilmSeed = 11;
    e.upperLid_mm = 3.5;
    e.lowerLid_mm = 4.0;
    e.defocus_px = 1.6;
    e.noise_grey = 12.0;
    return e;
}

} // namespace

TEST(SimRenderer, WallPolynomialsAreTheWallProfile)
{
    const ConeGeometry cone = thirtyTwoRings();
    ASSERT_TRUE(cone.valid());
    for (double u = 0.0; u <= 33.0; u += 0.0625) {
        const int k = std::min(int(u), 32);
        double za[4], ya[4], z, y;
        cone.wallPolynomial(k, za, ya);
        cone.wallAt(u, z, y);
        const double b = u - k;
        EXPECT_NEAR(za[0] + b * (za[1] + b * (za[2] + b * za[3])), z, 1e-12) << u;
        EXPECT_NEAR(ya[0] + b * (ya[1] + b * (ya[2] + b * ya[3])), y, 1e-12) << u;
    }
}

TEST(SimRenderer, RingIndexOfABusyEyeFollowsTheReflectionOfItsSurface)
{
    // The renderer's own surface gradient and wall search against the plain road: the model
    // eye's central-difference gradient and a bisection along the wall profile.
    const ConeGeometry cone = thirtyTwoRings();
    const ModelEye eye = busyEye();
    int compared = 0;
    for (double x = -4.5; x <= 4.5; x += 0.37)
        for (double y = -4.5; y <= 4.5; y += 0.41) {
            double s, sx, sy;
            if (!eye.sag(x, y, s) || !eye.gradient(x, y, sx, sy))
                continue;
            const double l2 = 1.0 + sx * sx + sy * sy;
            const double rx = 2.0 * sx / l2, ry = 2.0 * sy / l2, rz = (2.0 - l2) / l2;
            auto miss = [&](double t) {
                double za, ya;
                cone.wallAt(t, za, ya);
                const double k = (za + s) / rz;
                return std::hypot(x + k * rx, y + k * ry) - ya;
            };
            double lo = 0.0, hi = 33.0;
            const bool lands = rz > 1e-6 && miss(lo) > 0.0 && miss(hi) < 0.0;
            double u = -1.0;
            EXPECT_EQ(reflectedRingIndex(eye, cone, x, y, u), lands) << x << ", " << y;
            if (!lands)
                continue;
            for (int it = 0; it < 100; ++it) {
                const double m = 0.5 * (lo + hi);
                (miss(m) > 0.0 ? lo : hi) = m;
            }
            EXPECT_NEAR(u, 0.5 * (lo + hi), 1e-6) << x << ", " << y;
            ++compared;
        }
    EXPECT_GT(compared, 100);
}

TEST(SimRenderer, TheFrameIsTheSameWhateverTheThreadCount)
{
    const ConeGeometry cone = thirtyTwoRings();
    const ModelEye eye = busyEye();
    RenderOptions options;
    options.noiseSeed = 42;
    options.threads = 1;
    const GrayImage one = renderCentral(eye, cone, options);
    for (int threads : {2, 5, 16, 0}) {
        options.threads = threads;
        const GrayImage many = renderCentral(eye, cone, options);
        ASSERT_EQ(many.pixels.size(), one.pixels.size());
        EXPECT_TRUE(many.pixels == one.pixels) << threads << " threads";
    }
    // The noise belongs to the seed: another seed, another frame.
    options.noiseSeed = 43;
    EXPECT_FALSE(renderCentral(eye, cone, options).pixels == one.pixels);

    // The side view too.
    options.threads = 1;
    const GrayImage side = renderLateral(eye, false, options);
    options.threads = 0;
    EXPECT_TRUE(renderLateral(eye, false, options).pixels == side.pixels);
}

TEST(SimCameraNoise, TheEstimateFollowsTheCameraAndNotTheRingsOrDeadPixels)
{
    // Rendered frames of a toric at known noise: the estimate reads the noise (less the share
    // the clamping to 0..255 takes at the highest), the rings alone read as none, and 5 % dead
    // and hot pixels, which a mean would read as 20 grey, leave it where the camera is.
    const ConeGeometry cone = thirtyTwoRings();
    struct Case
    {
        double noise_grey, saltAndPepper, lo, hi;
        bool validated;
    } cases[] = {
        {0, 0, 0, 1.5, true},   {10, 0, 9, 11, true},   {25, 0, 23, 26.5, true}, {40, 0, 36, 41, true},
        {50, 0, 44, 50, false}, {60, 0, 50, 60, false}, {0, 0.05, 0, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.noise_grey << " grey, " << c.saltAndPepper << " salt and pepper");
        ModelEye eye = ModelEye::toric(7.5, 7.8, 45);
        eye.noise_grey = c.noise_grey;
        RenderOptions options;
        options.noiseSeed = 7;
        GrayImage frame = renderCentral(eye, cone, options);
        addSaltAndPepper(frame, c.saltAndPepper, 7);
        const double noise = cameraNoise_grey(frame);
        EXPECT_GE(noise, c.lo);
        EXPECT_LE(noise, c.hi);
        EXPECT_EQ(confidenceUnderNoise(96.0, noise) == 96.0, c.validated);
    }
    EXPECT_DOUBLE_EQ(confidenceUnderNoise(96.0, kValidatedCameraNoise_grey + 1), 48.0);
}
