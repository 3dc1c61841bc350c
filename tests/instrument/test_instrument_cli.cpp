// lumetra-cli simulate and process: the workstation's tools over the staged modules.
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct CliRun
{
    int status = -1;
    QByteArray out, err;
};

CliRun cli(const QStringList& arguments)
{
    QProcess p;
    p.start(QString::fromUtf8(LUMETRA_STAGE_DIR) + QStringLiteral("/lumetra-cli"), arguments);
    p.waitForFinished(120000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            p.readAllStandardError()};
}

} // namespace

TEST(InstrumentCli, SimulateThenProcessWritesTheExamFiles)
{
    QTemporaryDir dir;
    const QString model = dir.filePath("olho.ini");
    QFile f(model);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[OS]\r\nR1=7.5\r\nR2=7.9\r\nEIXO=120\r\n");
    f.close();
    CliRun r = cli({"simulate", "--model", model, "--eye", "OS", "--central", dir.filePath("c.bmp"),
                    "--lateral", dir.filePath("l.bmp")});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(QFile::exists(dir.filePath("l.bmp")));

    r = cli({"process", "--image", dir.filePath("c.bmp"), "--prefix", dir.filePath("Exames/3/4")});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const QJsonObject json = QJsonDocument::fromJson(r.out).object();
    EXPECT_EQ(json["result"].toInt(), 1);
    EXPECT_NEAR(json["CentroX"].toDouble(), 319.5, 0.5);
    EXPECT_GT(json["IndConf"].toDouble(), 95.0);
    for (const char* part : {"d", "m", "a"})
        EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("Exames/3/4%1.txt").arg(part)))) << part;

    // A calibration sphere needs no model eye.
    r = cli({"simulate", "--eye", "SPHERE:8.05", "--central", dir.filePath("s.bmp")});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
}

TEST(InstrumentCli, RefusalsAreReportedAndWriteNothing)
{
    QTemporaryDir dir;
    QFile text(dir.filePath("texto.bmp"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a bitmap");
    text.close();
    CliRun r = cli({"process", "--image", dir.filePath("texto.bmp"), "--prefix", dir.filePath("Exames/1/1")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(QJsonDocument::fromJson(r.out).object()["result"].toInt(), 10);
    EXPECT_TRUE(QJsonDocument::fromJson(r.out).object()["reason"].toString().contains(
        QStringLiteral("não é um bitmap")));
    EXPECT_FALSE(QFile::exists(dir.filePath("Exames/1/1d.txt")));

    // Each refusal says what to do about it: an eye out of focus is not an image without rings.
    const QString model = dir.filePath("olho.ini");
    QFile f(model);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[OD]\r\nR1=7.6\r\nR2=7.9\r\nDESFOCO=2.5\r\n[OS]\r\nR1=7.6\r\nR2=7.9\r\nPALPEBRA_SUPERIOR=0.3\r\n"
            "PALPEBRA_INFERIOR=0.3\r\n");
    f.close();
    struct Case
    {
        const char* eye;
        int result;
        QString says;
    };
    for (const Case& c :
         {Case{"OD", 16, QStringLiteral("fora de foco")}, Case{"OS", 12, QStringLiteral("olho aberto")}}) {
        SCOPED_TRACE(c.eye);
        r = cli({"simulate", "--model", model, "--eye", c.eye, "--central", dir.filePath("f.bmp")});
        ASSERT_EQ(r.status, 0) << r.err.toStdString();
        r = cli({"process", "--image", dir.filePath("f.bmp"), "--prefix", dir.filePath("Exames/1/2")});
        EXPECT_EQ(r.status, 1);
        const QJsonObject json = QJsonDocument::fromJson(r.out).object();
        EXPECT_EQ(json["result"].toInt(), c.result);
        EXPECT_TRUE(json["reason"].toString().contains(c.says)) << json["reason"].toString().toStdString();
    }

    // Usage errors: a prefix the exam writers cannot form, an unknown eye, a missing model.
    EXPECT_EQ(
        cli({"process", "--image", dir.filePath("texto.bmp"), "--prefix", dir.filePath("exame")}).status, 2);
    EXPECT_EQ(cli({"simulate", "--eye", "OX", "--central", dir.filePath("c.bmp")}).status, 2);
    EXPECT_EQ(cli({"simulate", "--model", dir.filePath("nao.ini"), "--eye", "OD", "--central",
                   dir.filePath("c.bmp")})
                  .status,
              1);
}
