// Keratoconus screening indices on exams measured by the simulated instrument: the clinical
// expectations of model eyes with a known shape, and the values against an independent reference
// computed from the same grids.
#include "InstrumentTestSupport.h"

#include "KeratoconusIndices.h"
#include "MapParameters.h"
#include "UBExamFiles.h"
#include "UBMapOperation.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

using namespace lumetra;
using namespace lumetra::sim;
using namespace lumetra::sim::testing;

namespace {

class KeratoconusIndicesTest : public InstrumentTest
{
protected:
    ModelEye cone(double x_mm, double y_mm, double height_um, double width_mm = 0.8)
    {
        ModelEye e = eye(7.8, 7.8);
        e.keratoconus.present = true;
        e.keratoconus.x_mm = x_mm;
        e.keratoconus.y_mm = y_mm;
        e.keratoconus.height_um = height_um;
        e.keratoconus.width_mm = width_mm;
        return e;
    }

    /// Captures, measures and stores the eye as exam files; returns the file prefix.
    QString examOf(const ModelEye& e, int32_t selector = LUMETRA_EYE_RIGHT)
    {
        EXPECT_TRUE(run().setEye(e));
        const ProcessedExam exam = run().process(run().capture(selector));
        EXPECT_EQ(exam.result, 1);
        ExamFileContext ctx;
        ctx.examsDir = workDir() + QStringLiteral("/IndicesExames");
        ctx.ringCount = run().info().RingCount;
        const int code = ++m_code;
        GravaArquivoD(ctx, 1, code, exam.d);
        GravaArquivoM(ctx, 1, code, exam.m);
        GravaArquivoA(ctx, 1, code, exam.aneis, exam.centroX, exam.centroY, exam.aux);
        return examFilePrefix(ctx.examsDir, 1, code);
    }

    KeratoconusIndices indicesOf(const QString& prefix)
    {
        TBMapOperation loaded;
        EXPECT_TRUE(loaded.CarregaExame(prefix));
        MapParameters p;
        p.correctionFactor = run().info().CorrectionFactor;
        p.z0 = run().info().Z0;
        p.coneType = QString::fromLatin1(run().info().ConeType);
        p.ringCount = run().info().RingCount;
        return examKeratoconusIndices(loaded.refMatrizD(), loaded.refMatrizM(), loaded.refAneisPorMeridiano(),
                                      p);
    }

private:
    int m_code = 0;
};

TEST_F(KeratoconusIndicesTest, RegularCorneasAreNormal)
{
    struct Row
    {
        const char* name;
        ModelEye eye;
    };
    const Row rows[] = {
        {"sphere 7.8", eye(7.8, 7.8)},
        {"sphere 7.2", eye(7.2, 7.2)},
        {"toric 2 D at 90", eye(7.6, 7.95, 90)},
        {"toric 1.5 D at 30", eye(7.7, 7.96, 30)},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const KeratoconusIndices k = indicesOf(examOf(r.eye));
        ASSERT_TRUE(k.valid) << k.message.toStdString();
        EXPECT_NEAR(k.IS_D, 0.0, 0.2);
        EXPECT_EQ(k.overall, KeratoconusClass::Normal) << "KISA " << k.KISA_pct << " K " << k.centralK_D;
        EXPECT_NEAR(k.centralK_D, 337.5 / (0.5 * (r.eye.r1_mm + r.eye.r2_mm)), 0.15);
    }
}

TEST_F(KeratoconusIndicesTest, InferiorConeIsFlaggedAndGrowsWithItsHeight)
{
    double previous = -1;
    for (const double height : {20.0, 30.0, 40.0}) {
        SCOPED_TRACE(height);
        const KeratoconusIndices k = indicesOf(examOf(cone(0.0, -1.0, height)));
        ASSERT_TRUE(k.valid) << k.message.toStdString();
        EXPECT_GT(k.IS_D, previous);
        EXPECT_NE(k.overall, KeratoconusClass::Normal) << "I-S " << k.IS_D << " KISA " << k.KISA_pct;
        EXPECT_LT(std::hypot(k.steepestX_mm - 0.0, k.steepestY_mm + 1.0), 0.3)
            << k.steepestX_mm << ", " << k.steepestY_mm;
        previous = k.IS_D;
    }
}

TEST_F(KeratoconusIndicesTest, SuperiorConeGivesNegativeISAndIsFoundOnTheLeftEyeToo)
{
    const KeratoconusIndices up = indicesOf(examOf(cone(0.0, 1.0, 40.0)));
    ASSERT_TRUE(up.valid);
    EXPECT_LT(up.IS_D, -1.0);
    EXPECT_LT(std::hypot(up.steepestX_mm, up.steepestY_mm - 1.0), 0.3);

    // A cone off to the examiner's left on a left eye: its position comes back with its sign.
    const KeratoconusIndices left = indicesOf(examOf(cone(-0.8, -0.6, 40.0), LUMETRA_EYE_LEFT));
    ASSERT_TRUE(left.valid);
    EXPECT_LT(std::hypot(left.steepestX_mm + 0.8, left.steepestY_mm + 0.6), 0.3)
        << left.steepestX_mm << ", " << left.steepestY_mm;
}

/// The grid as lumetra-cli grid writes it (two decimals), parsed back.
std::unique_ptr<TGradePotencia> readGrid(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return nullptr;
    auto g = std::make_unique<TGradePotencia>();
    int i = 0;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.isEmpty())
            continue;
        const QList<QByteArray> cells = line.split(',');
        if (i >= kMeridians || cells.size() != kGridSamples)
            return nullptr;
        for (int k = 0; k < kGridSamples; ++k)
            (*g)[i][k] = cells[k].toDouble();
        ++i;
    }
    return i == kMeridians ? std::move(g) : nullptr;
}

QByteArray runTool(const QString& program, const QStringList& arguments)
{
    QProcess p;
    p.start(program, arguments);
    EXPECT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return p.readAllStandardOutput();
}

TEST_F(KeratoconusIndicesTest, MatchIndependentReferenceOnTheSameGrids)
{
    // The settings file of the staged workstation's layout, pointed at this test's directory.
    QFile in(QStringLiteral(LUMETRA_SOURCE_DIR "/tools/workstation/VK1200.ini.in"));
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QString ini = workDir() + QStringLiteral("/VK1200.ini");
    QFile iniFile(ini);
    ASSERT_TRUE(iniFile.open(QIODevice::WriteOnly));
    iniFile.write(in.readAll().replace("@STAGE@", workDir().toLocal8Bit()));
    iniFile.close();
    const QString cli = QStringLiteral(LUMETRA_STAGE_DIR "/lumetra-cli");

    const ModelEye eyes[] = {cone(0.2, -1.0, 35.0), cone(-0.5, 0.7, 60.0, 1.0), eye(7.6, 7.95, 60)};
    for (const ModelEye& e : eyes) {
        const QString prefix = examOf(e);
        const QString axialCsv = prefix + QStringLiteral("axial.csv"),
                      tangCsv = prefix + QStringLiteral("tang.csv");
        runTool(cli, {QStringLiteral("grid"), QStringLiteral("--prefix"), prefix, QStringLiteral("--map"),
                      QStringLiteral("0"), QStringLiteral("--out"), axialCsv, QStringLiteral("--ini"), ini});
        runTool(cli, {QStringLiteral("grid"), QStringLiteral("--prefix"), prefix, QStringLiteral("--map"),
                      QStringLiteral("1"), QStringLiteral("--out"), tangCsv, QStringLiteral("--ini"), ini});
        const QJsonObject simK =
            QJsonDocument::fromJson(runTool(cli, {QStringLiteral("keratometry"), QStringLiteral("--prefix"),
                                                  prefix, QStringLiteral("--ini"), ini}))
                .object();
        const QJsonObject cliIndices =
            QJsonDocument::fromJson(runTool(cli, {QStringLiteral("indices"), QStringLiteral("--prefix"),
                                                  prefix, QStringLiteral("--ini"), ini}))
                .object();
        ASSERT_TRUE(cliIndices.contains(QStringLiteral("KISA")));

        auto axial = readGrid(axialCsv);
        auto tang = readGrid(tangCsv);
        ASSERT_TRUE(axial && tang);
        TDadosCeratometria k;
        k.K1 = simK.value(QStringLiteral("K1")).toDouble();
        k.K2 = simK.value(QStringLiteral("K2")).toDouble();
        k.eixoCurvo = static_cast<uint16_t>(simK.value(QStringLiteral("SteepAxis")).toInt());
        const KeratoconusIndices mine = computeKeratoconusIndices(*axial, tang.get(), k, 0.02);
        ASSERT_TRUE(mine.valid);

        const QJsonObject ref =
            QJsonDocument::fromJson(
                runTool(QStringLiteral("/usr/bin/python3"),
                        {QStringLiteral(LUMETRA_SOURCE_DIR "/tests/examdata/keratoconus_reference.py"),
                         QStringLiteral("--axial"), axialCsv, QStringLiteral("--tangential"), tangCsv,
                         QStringLiteral("--k1"), QString::number(k.K1, 'g', 17), QStringLiteral("--k2"),
                         QString::number(k.K2, 'g', 17), QStringLiteral("--factor"), QStringLiteral("0.02")}))
                .object();
        EXPECT_NEAR(mine.centralK_D, ref.value(QStringLiteral("CentralK")).toDouble(), 0.01);
        EXPECT_NEAR(mine.IS_D, ref.value(QStringLiteral("IS")).toDouble(), 0.01);
        EXPECT_NEAR(mine.SRAX_deg, ref.value(QStringLiteral("SRAX")).toDouble(), 0.1);
        EXPECT_NEAR(mine.KISA_pct, ref.value(QStringLiteral("KISA")).toDouble(), 0.1);
        EXPECT_NEAR(mine.steepestX_mm, ref.value(QStringLiteral("SteepestX")).toDouble(), 1e-6);
        EXPECT_NEAR(mine.steepestY_mm, ref.value(QStringLiteral("SteepestY")).toDouble(), 1e-6);
        // The command's own values (full-precision grids) agree with the rounded ones.
        EXPECT_NEAR(cliIndices.value(QStringLiteral("IS")).toDouble(), mine.IS_D, 0.02);
    }
}

} // namespace
