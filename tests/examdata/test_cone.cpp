// The cone-data library as the host binds it: coordinates, the release rule, and the ring
// reflections on the 7.8 mm design sphere checked with the vector reflection law.
#include "ExamFixtures.h"
#include "lumetra_cone.h"

#include <QDir>
#include <QLibrary>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace lumetra;
using namespace lumetra::test;

namespace {

ConeLibrary& bound()
{
    static ConeLibrary lib;
    if (!lib.loaded()) {
        EXPECT_TRUE(lib.bind(stagedConeLibrary())) << lib.errorText().toStdString();
    }
    return lib;
}

} // namespace

TEST(ConeLibrary, ReflectionsOnTheDesignSphereLandWhereEachConeIsDesigned)
{
    struct Row
    {
        const char* type;
        int rings;
        double first, last;
    };
    const Row rows[] = {
        {"1", 16, 0.45, 3.30}, {"2", 16, 0.60, 4.50}, {"3", 32, 0.35, 4.30}, {"4", 32, 0.30, 4.50}};
    const Surface sphere = Surface::sphere(7.8);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.type);
        const ConeData cone = bound().load(QString::fromLatin1(r.type), kZ0);
        ASSERT_EQ(cone.count(), r.rings);
        double previous = 0;
        for (int k = 0; k < r.rings; ++k) {
            const double Z = cone.z_mm[k], Y = cone.y_mm[k];
            EXPECT_GT(Z, 0.0);
            const double h = reflectionHeight(sphere, Z, Y);
            EXPECT_GT(h, previous);
            previous = h;
            EXPECT_NEAR(h, r.first + k * (r.last - r.first) / (r.rings - 1), 1e-9);

            // Independent check: reflect the camera ray (towards +axis, i.e. out of the eye)
            // about the outward normal at the corneal point; it must run to the source.
            const double R = 7.8, zc = -sphere.z(h);    // axial coordinate, + towards the camera
            const double nx = h / R, nz = (zc + R) / R; // from the sphere centre (0, -R)
            const double dx = 0, dz = 1;
            const double dot = dx * nx + dz * nz;
            const double rx = dx - 2 * dot * nx, rz = dz - 2 * dot * nz; // reflected camera ray
            const double sx = Y - h, sz = Z - zc;                        // towards the source
            const double cross = -rx * sz + rz * sx;                     // source ray is -r
            EXPECT_NEAR(cross / std::hypot(sx, sz), 0.0, 1e-9);
            EXPECT_LT(rx * sx + rz * sz, 0.0);
        }
        if (r.rings == 32) {
            EXPECT_GE(reflectionHeight(sphere, cone.z_mm[0], cone.y_mm[0]), 0.3 - 1e-9);
            EXPECT_LE(previous, 4.5 + 1e-9);
        }
    }
}

TEST(ConeLibrary, WorkingDistanceMovesTheSourcesAxiallyOnly)
{
    const ConeData at60 = bound().load(QStringLiteral("4"), 60.0);
    const ConeData at65 = bound().load(QStringLiteral("4"), 65.0);
    ASSERT_EQ(at60.count(), 32);
    ASSERT_EQ(at65.count(), 32);
    for (int k = 0; k < 32; ++k) {
        EXPECT_NEAR(at65.z_mm[k] - at60.z_mm[k], 5.0, 1e-12);
        EXPECT_EQ(at65.y_mm[k], at60.y_mm[k]);
    }
}

TEST(ConeLibrary, RawEntryPointFillsAndReleasesAndRefusesWhatItCannotServe)
{
    QLibrary lib(stagedConeLibrary());
    ASSERT_TRUE(lib.load()) << lib.errorString().toStdString();
    auto CarregaDadosCone = reinterpret_cast<CarregaDadosConeFn>(lib.resolve("CarregaDadosCone"));
    auto LiberaDadosCone = reinterpret_cast<LiberaDadosConeFn>(lib.resolve("LiberaDadosCone"));
    auto version = reinterpret_cast<int32_t (*)()>(lib.resolve("ConeDataVersion"));
    ASSERT_TRUE(CarregaDadosCone && LiberaDadosCone && version);
    EXPECT_EQ(version(), LUMETRA_CONE_ABI_VERSION);

    TDadosCone data{};
    CarregaDadosCone(&data, "4", 60.0);
    ASSERT_EQ(data.Count, 32);
    ASSERT_EQ(data.Capacity, LUMETRA_CONE_CAPACITY);
    EXPECT_EQ(data.Z[32], 0.0);
    EXPECT_EQ(data.Y[32], 0.0);
    LiberaDadosCone(&data);
    EXPECT_EQ(data.Z, nullptr);
    EXPECT_EQ(data.Count, 0);
    LiberaDadosCone(&data); // twice is harmless
    LiberaDadosCone(nullptr);
    CarregaDadosCone(nullptr, "4", 60.0);

    struct Bad
    {
        const char* type;
        double z0;
    };
    const Bad bad[] = {{"5", 60.0}, {"", 60.0}, {nullptr, 60.0}, {"4", 20.0}, {"4", NAN}, {"04", 60.0}};
    for (const Bad& b : bad) {
        TDadosCone d{};
        CarregaDadosCone(&d, b.type, b.z0);
        EXPECT_EQ(d.Count, 0);
        EXPECT_EQ(d.Capacity, 0);
        EXPECT_EQ(d.Z, nullptr);
        EXPECT_EQ(d.Y, nullptr);
    }
}

TEST(ConeLibrary, BindingReportsAMissingLibraryOrEntryPoint)
{
    ConeLibrary lib;
    EXPECT_FALSE(lib.bind(QStringLiteral("/nonexistent/ViruZere.so")));
    EXPECT_FALSE(lib.loaded());
    EXPECT_TRUE(lib.errorText().contains(QStringLiteral("não encontrada"))) << lib.errorText().toStdString();
    EXPECT_EQ(lib.load(QStringLiteral("4"), 60).count(), 0);

    // A real shared library without the entry points.
    QTemporaryDir dir;
    const QString other = QStringLiteral("/lib/x86_64-linux-gnu/libm.so.6");
    if (QFile::exists(other)) {
        EXPECT_FALSE(lib.bind(other));
        EXPECT_TRUE(lib.errorText().contains(QStringLiteral("CarregaDadosCone")))
            << lib.errorText().toStdString();
    }
    QFile junk(dir.filePath(QStringLiteral("ViruZere.so")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a library");
    junk.close();
    EXPECT_FALSE(lib.bind(junk.fileName()));
    EXPECT_FALSE(lib.errorText().isEmpty());

    // An entry point that belongs to a library the file depends on is not the file's own.
    EXPECT_FALSE(lib.bind(QStringLiteral(LUMETRA_BORROWED_CONE_LIBRARY)));
    EXPECT_TRUE(lib.errorText().contains(QStringLiteral("CarregaDadosCone")))
        << lib.errorText().toStdString();
}

TEST(ConeLibrary, ReleasingOneBindingKeepsTheOthersOnTheSameFileWorking)
{
    // The capture and processing modules bind and release the file around every call while the
    // program's binding and a module that stays loaded keep theirs.
    ConeLibrary kept;
    ASSERT_TRUE(kept.bind(stagedConeLibrary()));
    const ConeData before = kept.load(QStringLiteral("4"), 60.0);
    ASSERT_FALSE(before.z_mm.empty());
    for (int i = 0; i < 3; ++i) {
        ConeLibrary passing;
        ASSERT_TRUE(passing.bind(stagedConeLibrary()));
        EXPECT_EQ(passing.load(QStringLiteral("4"), 60.0).z_mm, before.z_mm);
    }
    EXPECT_EQ(kept.load(QStringLiteral("4"), 60.0).z_mm, before.z_mm);
}

TEST(ConeLibrary, ALibraryWithTheTwoArraysOnlyBindsAndIsReadForTheExamsRings)
{
    // No LiberaDadosCone and no count fields: the record's arrays are read for the exam's ring
    // count (or the cone type's), and nothing the library allocated is freed by the host.
    ConeLibrary lib;
    ASSERT_TRUE(lib.bind(QStringLiteral(LUMETRA_PLAIN_CONE_LIBRARY))) << lib.errorText().toStdString();
    const ConeData four = lib.load(QStringLiteral("4"), 60.0);
    ASSERT_EQ(four.count(), 32);
    EXPECT_DOUBLE_EQ(four.z_mm[0], 40.0);
    EXPECT_DOUBLE_EQ(four.y_mm[31], 4.0 + 0.6 * 31);
    EXPECT_EQ(lib.load(QStringLiteral("2"), 60.0).count(), 16);
    EXPECT_EQ(lib.load(QStringLiteral("4"), 60.0, 16).count(), 16);
}
