// lumetra-cli keratometry and grid, run as the staged program on exams written by the writers.
#include "ExamFixtures.h"
#include "UBExamFiles.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <set>

using namespace lumetra;
using namespace lumetra::test;

namespace {

struct CliRun
{
    int status = -1;
    QByteArray out, err;
};

CliRun cli(const QStringList& arguments)
{
    QProcess p;
    p.start(QStringLiteral(LUMETRA_STAGE_DIR "/lumetra-cli"), arguments);
    EXPECT_TRUE(p.waitForFinished(60000));
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            p.readAllStandardError()};
}

class CliExam : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QFile in(QStringLiteral(LUMETRA_SOURCE_DIR "/tools/workstation/VK1200.ini.in"));
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        ini = dir.filePath(QStringLiteral("VK1200.ini"));
        QFile outFile(ini);
        ASSERT_TRUE(outFile.open(QIODevice::WriteOnly));
        outFile.write(in.readAll().replace("@STAGE@", dir.path().toLocal8Bit()));
        outFile.close();

        // A toric cornea: rings of a 7.8 mm sphere, power 44.5 D on meridians 30/210 falling
        // 0.05 D per degree to 40 D ninety degrees away.
        ConeLibrary cone;
        ASSERT_TRUE(cone.bind(stagedConeLibrary()));
        ModelExam e = modelExam(Surface::sphere(7.8), cone.load(QStringLiteral("4"), kZ0), 32);
        for (int i = 0; i < kMeridians; ++i) {
            const int d = ((i - 30) % 180 + 180) % 180;
            for (int j = 0; j <= 32; ++j)
                e.D[i][j] = 44.5 - 0.05 * std::min(d, 180 - d);
        }
        const ExamFileContext ctx{dir.filePath(QStringLiteral("Dados/Exames")),
                                  dir.filePath(QStringLiteral("Dados/Laudos")), 32};
        GravaArquivoD(ctx, 5, 9, e.D);
        GravaArquivoM(ctx, 5, 9, e.m);
        GravaArquivoA(ctx, 5, 9, e.n, 320, 240, {0, 0, 0, 0});
        prefix = examFilePrefix(ctx.examsDir, 5, 9);
    }

    QTemporaryDir dir;
    QString ini, prefix;
};

} // namespace

TEST_F(CliExam, KeratometryPrintsTheStoredExamsValues)
{
    std::set<double> maxCurvature;
    for (const char* map : {"axial", "tangential"}) {
        const CliRun r = cli({QStringLiteral("keratometry"), QStringLiteral("--prefix"), prefix,
                              QStringLiteral("--ini"), ini, QStringLiteral("--map"), QLatin1String(map)});
        ASSERT_EQ(r.status, 0) << r.err.constData();
        const QJsonObject o = QJsonDocument::fromJson(r.out).object();
        EXPECT_EQ(o.value(QStringLiteral("SteepAxis")).toInt(), 149) << r.out.constData(); // pair 31
        EXPECT_EQ(o.value(QStringLiteral("FlatAxis")).toInt(), 59);
        EXPECT_NEAR(o.value(QStringLiteral("K1")).toDouble(), 44.5, 1e-9);
        EXPECT_NEAR(o.value(QStringLiteral("K2")).toDouble(), 40.0, 1e-9);
        EXPECT_NEAR(o.value(QStringLiteral("DeltaK")).toDouble(), 4.5, 1e-9);
        EXPECT_NEAR(o.value(QStringLiteral("R1")).toDouble(), 337.5 / 44.5, 1e-9);
        EXPECT_NEAR(o.value(QStringLiteral("R2")).toDouble(), 337.5 / 40.0, 1e-9);
        EXPECT_NEAR(o.value(QStringLiteral("DeltaR")).toDouble(), 337.5 / 44.5 - 337.5 / 40.0, 1e-9);
        // The exam's steepest point whichever map was asked for: the tangential map's within 3 mm.
        maxCurvature.insert(o.value(QStringLiteral("MaxCurvature")).toDouble());
        EXPECT_EQ(o.value(QStringLiteral("Reading")).toString(),
                  std::string(map) == "axial" ? QStringLiteral("Ceratometria simulada (3.0 mm)")
                                              : QStringLiteral("Ceratometria tangencial (3.0 mm)"));
    }
    ASSERT_EQ(maxCurvature.size(), 1u);
    EXPECT_GT(*maxCurvature.begin(), 40.0);
}

TEST_F(CliExam, GridWritesOneMeridianPerLine)
{
    struct Row
    {
        const char* map;
        const char* slot;
        double at100;
    };
    // Sample 100 = 2 mm: the axial power of meridian 0, and the sag of the 7.8 mm sphere there.
    const Row rows[] = {{"0", "diff", 44.5 - 0.05 * 30},
                        {"3", "cornea", 1000 * (7.8 - std::sqrt(7.8 * 7.8 - 4.0))},
                        {"3", "bfs", -1}};
    for (const Row& row : rows) {
        const QString out = dir.filePath(QStringLiteral("grid.csv"));
        const CliRun r =
            cli({QStringLiteral("grid"), QStringLiteral("--prefix"), prefix, QStringLiteral("--ini"), ini,
                 QStringLiteral("--map"), QLatin1String(row.map), QStringLiteral("--slot"),
                 QLatin1String(row.slot), QStringLiteral("--out"), out});
        ASSERT_EQ(r.status, 0) << r.err.constData();
        QFile f(out);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = f.readAll().split('\n');
        ASSERT_EQ(lines.size(), 361); // the last line end leaves an empty tail
        const QList<QByteArray> values = lines[0].split(',');
        ASSERT_EQ(values.size(), 301);
        EXPECT_TRUE(values[100].contains('.')) << values[100].constData();
        if (row.at100 >= 0) {
            EXPECT_NEAR(values[100].toDouble(), row.at100, 1.0) << row.map << row.slot;
        } else {
            EXPECT_GT(values[100].toDouble(), 0.0); // a 44-D-mean sphere: about 300 um at 2 mm
        }
        EXPECT_EQ(values[300], "0.00");
    }
}

TEST_F(CliExam, MissingOrDamagedExamAndBadOptionsEndTheCommand)
{
    CliRun r = cli({QStringLiteral("keratometry"), QStringLiteral("--prefix"), prefix + QStringLiteral("0"),
                    QStringLiteral("--ini"), ini});
    EXPECT_NE(r.status, 0);
    EXPECT_TRUE(r.err.contains("Arquivo m.txt n\xC3\xA3o encontrado!")) << r.err.constData();

    QFile d(prefix + QStringLiteral("d.txt"));
    ASSERT_TRUE(d.open(QIODevice::WriteOnly));
    d.write("43.00 zz\r\n");
    d.close();
    r = cli({QStringLiteral("grid"), QStringLiteral("--prefix"), prefix, QStringLiteral("--ini"), ini,
             QStringLiteral("--map"), QStringLiteral("0"), QStringLiteral("--out"),
             dir.filePath(QStringLiteral("g.csv"))});
    EXPECT_NE(r.status, 0);
    EXPECT_TRUE(r.err.contains("d.txt incompleto ou danificado")) << r.err.constData();
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("g.csv"))));

    r = cli({QStringLiteral("grid"), QStringLiteral("--prefix"), prefix, QStringLiteral("--map"),
             QStringLiteral("9"), QStringLiteral("--out"), QStringLiteral("x.csv"), QStringLiteral("--ini"),
             ini});
    EXPECT_EQ(r.status, 2);
    r = cli({QStringLiteral("keratometry"), QStringLiteral("--prefix"), prefix, QStringLiteral("--ini"), ini,
             QStringLiteral("--factor"), QStringLiteral("abc")});
    EXPECT_NE(r.status, 0);
    EXPECT_TRUE(r.err.contains("abc")) << r.err.constData();
}

TEST_F(CliExam, GridEndsWithAnErrorWhenTheMapComputationReportsOne)
{
    const QString out = dir.filePath(QStringLiteral("elevacao.csv"));
    // An elevation map needs the cone's data; a cone type the library does not know cannot
    // give any: the computation says so, and the command must not end as a success.
    CliRun r = cli({QStringLiteral("grid"), QStringLiteral("--prefix"), prefix, QStringLiteral("--ini"), ini,
                    QStringLiteral("--map"), QStringLiteral("3"), QStringLiteral("--cone"),
                    QStringLiteral("9"), QStringLiteral("--out"), out});
    EXPECT_EQ(r.status, 1) << r.err.constData();
    EXPECT_TRUE(r.err.contains("Não foi possível obter os dados do cone")) << r.err.constData();
    EXPECT_TRUE(r.err.contains("o cálculo do mapa informou um erro")) << r.err.constData();
    // The same map with the fitted cone is a success.
    r = cli({QStringLiteral("grid"), QStringLiteral("--prefix"), prefix, QStringLiteral("--ini"), ini,
             QStringLiteral("--map"), QStringLiteral("3"), QStringLiteral("--out"), out});
    EXPECT_EQ(r.status, 0) << r.err.constData();
}

TEST_F(CliExam, ASixteenRingExampleReadsTheSameWhateverTheSettingsRingCount)
{
    // The shipped 16-ring example, under this workstation's 32-ring settings and under its own.
    const QString example = QStringLiteral(LUMETRA_STAGE_DIR "/Exemplos/Normal01");
    auto grid = [&](const QStringList& extra) {
        const QString out = dir.filePath(QStringLiteral("grid16.csv"));
        QFile::remove(out);
        const CliRun r = cli(QStringList{QStringLiteral("grid"), QStringLiteral("--prefix"), example,
                                         QStringLiteral("--ini"), ini, QStringLiteral("--map"),
                                         QStringLiteral("6"), QStringLiteral("--out"), out} +
                             extra);
        EXPECT_EQ(r.status, 0) << r.err.constData();
        QFile f(out);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray own = grid(
        {QStringLiteral("--rings"), QStringLiteral("16"), QStringLiteral("--cone"), QStringLiteral("2")});
    ASSERT_FALSE(own.isEmpty());
    EXPECT_EQ(grid({}), own);
    EXPECT_NE(grid({QStringLiteral("--rings"), QStringLiteral("32"), QStringLiteral("--cone"),
                    QStringLiteral("4")}),
              own)
        << "the case this guards against: the same files read as a 32-ring exam";
}
