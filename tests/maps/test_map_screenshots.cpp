// Screenshots of every map module's window under Xvfb, on a toric and a keratoconic exam, kept
// as test artefacts. A window whose map came out blank fails. Xvfb is started here on a display
// of its own; where it cannot start the test is skipped, except in CI (CI=true), where it fails.
#include "ExamFixtures.h"

#include "ColourScale.h"
#include "XvfbServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

using namespace lumetra::maps::test;

namespace {

/// Pixels of the screenshot that carry a colour of the map palette, and how many colours.
int paletteCoverage(const QImage& image, int& distinct)
{
    QSet<QRgb> palette, seen;
    for (const QColor& c : lumetra::mapdraw::ColourScale::palette())
        palette.insert(c.rgb());
    for (const QColor& c : lumetra::mapdraw::ColourScale::centredPalette()) // elevation about the sphere
        palette.insert(c.rgb());
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    int count = 0;
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x)
            if (palette.contains(rgb.pixel(x, y))) {
                ++count;
                seen.insert(rgb.pixel(x, y));
            }
    distinct = int(seen.size());
    return count;
}

} // namespace

TEST(MapScreenshots, EveryMapTypeOnAToricAndAKeratoconicExam)
{
    lumetra::test::XvfbServer xvfb(QStringLiteral("1400x900x24"));
    if (!xvfb.started()) {
        if (qgetenv("CI") == "true")
            FAIL() << "Xvfb could not be started";
        GTEST_SKIP() << "Xvfb could not be started";
    }
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    QString outDir = QString::fromLocal8Bit(qgetenv("LUMETRA_ARTIFACTS_DIR"));
    outDir = outDir.isEmpty() ? work.filePath(QStringLiteral("shots")) : outDir + QStringLiteral("/maps");
    ASSERT_TRUE(QDir().mkpath(outDir));

    struct Exam
    {
        const char* name;
        PowerField field;
    } exams[] = {{"toric", toricField(45.4, 42.4, 30)}, {"keratoconus", keratoconusField()}};
    const char* modules[] = {"Axial", "Tangencial", "Refrativo", "Elevacao"};
    int code = 0;
    for (const Exam& e : exams) {
        const QString prefix = writeExam(work.path(), ++code, makeExam(e.field));
        for (const char* module : modules) {
            SCOPED_TRACE(std::string(e.name) + " " + module);
            const QString shot =
                QStringLiteral("%1/%2-%3.png").arg(outDir, QLatin1String(e.name), QLatin1String(module));
            QFile::remove(shot);
            QProcess driver;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("DISPLAY"), xvfb.display());
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
            driver.setProcessEnvironment(env);
            driver.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            driver.start(
                QStringLiteral(MAP_WINDOW_DRIVER),
                {QStringLiteral(LUMETRA_STAGE_DIR "/Mapas/") + QLatin1String(module) + QStringLiteral(".so"),
                 prefix, shot});
            ASSERT_TRUE(driver.waitForFinished(60000));
            EXPECT_EQ(driver.exitCode(), 0);
            const QImage image(shot);
            ASSERT_FALSE(image.isNull()) << shot.toStdString();
            int distinct = 0;
            const int coverage = paletteCoverage(image, distinct);
            // A drawn map covers a large disc in many scale colours; a blank one none.
            EXPECT_GT(coverage, 60000) << shot.toStdString();
            EXPECT_GE(distinct, 6) << shot.toStdString();
        }
    }
}
