// lumetra-cli minimap: the staged tool draws an exam's mini map through the staged Axial.so.
#include "ExamFixtures.h"

#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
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
    p.start(QStringLiteral(LUMETRA_STAGE_DIR "/lumetra-cli"),
            QStringList{QStringLiteral("minimap")} + arguments);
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
    // The workstation's settings with a fixed increment of 1 D ("Personalizado"): read with the
    // start-up's checks, so the file is a whole one.
    QFile staged(QStringLiteral(LUMETRA_STAGE_DIR "/VK1200.ini"));
    ASSERT_TRUE(staged.open(QIODevice::ReadOnly));
    const QString original = QString::fromLatin1(staged.readAll());
    // One key's line set to a value, whatever the file's line ends.
    const auto withKey = [](QString t, const QString& key, const QString& value) {
        t.replace(QRegularExpression(QStringLiteral("(?m)^%1=[^\\r\\n]*").arg(key)), key + u'=' + value);
        return t;
    };
    const QByteArray text = withKey(withKey(original, QStringLiteral("AUTOINCMAP"), QStringLiteral("1")),
                                    QStringLiteral("INCMAP"), QStringLiteral("1.00"))
                                .toLatin1();
    QFile ini(dir.filePath(QStringLiteral("VK1200.ini")));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(text);
    ini.close();

    // A value the program would refuse is not drawn with: the message names the key.
    {
        QFile bad(dir.filePath(QStringLiteral("ruim.ini")));
        ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
        bad.write(
            withKey(QString::fromLatin1(text), QStringLiteral("Z0"), QStringLiteral("1e308")).toLatin1());
        bad.close();
        const CliRun r =
            cli({QStringLiteral("--prefix"), prefix, QStringLiteral("--out"),
                 dir.filePath(QStringLiteral("x.bmp")), QStringLiteral("--ini"), bad.fileName()});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(QString::fromUtf8(r.err).contains(QStringLiteral("Z0"))) << r.err.toStdString();
        EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("x.bmp"))));
    }

    for (const QString& settings : {ini.fileName(), dir.filePath(QStringLiteral("nenhum.ini"))}) {
        SCOPED_TRACE(settings.toStdString());
        const QString out = dir.filePath(QStringLiteral("mini.bmp"));
        QFile::remove(out);
        const CliRun r = cli({QStringLiteral("--prefix"), prefix, QStringLiteral("--out"), out,
                              QStringLiteral("--ini"), settings});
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
    const CliRun missing =
        cli({QStringLiteral("--prefix"), dir.filePath(QStringLiteral("1/99")), QStringLiteral("--out"), out});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(QString::fromUtf8(missing.err)
                    .contains(QString::fromUtf8("Não foi possível processar o mapa selecionado. 1")))
        << missing.err.toStdString();
    EXPECT_FALSE(QFile::exists(out));

    EXPECT_EQ(cli({QStringLiteral("--prefix"), dir.path()}).exitCode, 2);
    EXPECT_EQ(cli({QStringLiteral("--prefix"), dir.path(), QStringLiteral("--out"), out,
                   QStringLiteral("--zoom"), QStringLiteral("2")})
                  .exitCode,
              2);
}
