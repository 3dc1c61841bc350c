// lumetra-cli minimap: the staged tool draws an exam's mini map through the staged Axial.so.
#include "ExamFixtures.h"

#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace lumetra::maps::test;

namespace {

struct CliRun
{
    int exitCode = -1;
    QByteArray out, err;
};

CliRun cli(const QStringList& arguments)
{
    QProcess p;
    p.start(QStringLiteral(LUMETRA_STAGE_DIR "/lumetra-cli"), QStringList{QStringLiteral("minimap")} + arguments);
    CliRun r;
    if (!p.waitForFinished(60000))
        return r;
    r.exitCode = p.exitCode();
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

} // namespace

TEST(CliMinimap, WritesTheAxialMiniMapOfAnExam)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString prefix = writeExam(dir.path(), 3, makeExam(keratoconusField()));
    // A settings file with a fixed increment of 1 D ("Personalizado").
    QFile ini(dir.filePath(QStringLiteral("VK1200.ini")));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[VK]\r\nTipoCone=4\r\nFatorCorrecao=0.02\r\nZ0=60.0\r\n[OPCOES]\r\nAUTOINCMAP=1\r\nINCMAP=1.00\r\n");
    ini.close();

    for (const QString& settings : {ini.fileName(), dir.filePath(QStringLiteral("nenhum.ini"))}) {
        SCOPED_TRACE(settings.toStdString());
        const QString out = dir.filePath(QStringLiteral("mini.bmp"));
        QFile::remove(out);
        const CliRun r = cli({QStringLiteral("--prefix"), prefix, QStringLiteral("--out"), out, QStringLiteral("--ini"), settings});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        const QJsonObject json = QJsonDocument::fromJson(r.out).object();
        EXPECT_EQ(json.value(QStringLiteral("width")).toInt(), 260);
        EXPECT_EQ(json.value(QStringLiteral("height")).toInt(), 200);
        const QImage image(out, "BMP");
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), QSize(260, 200));
        // The cone's apex is drawn in the warmest colour of the scale, the page stays white.
        EXPECT_EQ(image.pixelColor(2, 2), QColor(Qt::white));
        EXPECT_NE(image.pixelColor(100, 100), QColor(Qt::white));
    }
}

TEST(CliMinimap, RefusesMissingExamsAndArguments)
{
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("mini.bmp"));
    const CliRun missing = cli({QStringLiteral("--prefix"), dir.filePath(QStringLiteral("1/99")), QStringLiteral("--out"), out});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(QString::fromUtf8(missing.err).contains(QString::fromUtf8("Não foi possível processar o mapa selecionado. 1")))
        << missing.err.toStdString();
    EXPECT_FALSE(QFile::exists(out));

    EXPECT_EQ(cli({QStringLiteral("--prefix"), dir.path()}).exitCode, 2);
    EXPECT_EQ(cli({QStringLiteral("--prefix"), dir.path(), QStringLiteral("--out"), out, QStringLiteral("--zoom"), QStringLiteral("2")}).exitCode, 2);
}
