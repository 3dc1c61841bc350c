// The calibration of the day. Before the program starts, the technician sets the simulated
// instrument's working-distance error in the model-eye file the capture module's settings name
// (no window sets it: on a real instrument it is how the patient's head rests). After the run:
// the sphere files and the coefficients are written, the settings say when, and a sphere
// measured with the new calibration reads its true power where the uncalibrated instrument
// does not.
#include "Road.h"
#include "calibrate_measure.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <cmath>

namespace lumetra::road {
namespace {

/// Eyes and spheres held this far behind the working distance: about 0.4 D too steep.
constexpr double kDistanceError_mm = 0.5;
/// The instrument's accuracy on calibrated spheres: 0.02 D in its accuracy table (noise-free
/// captures), plus the spread of the workstation's camera noise, which here enters both the
/// four calibration captures and the measurement (about 0.014 D). And what an uncalibrated
/// error must at least be to show.
constexpr double kCalibratedBound_D = 0.035;
constexpr double kVisibleError_D = 0.2;

using namespace measure;

void prepareCalibration(Road& road)
{
    // The model eye of the simulated instrument: every sphere and eye from now on sits behind
    // the working distance.
    const QString file = road.path("Modulos/OlhoModelo.ini");
    ASSERT_TRUE(copyWithKey(file, file, "DESVIO_Z0", QString::number(kDistanceError_mm)))
        << "no DESVIO_Z0 in " << file.toStdString();
    ASSERT_EQ(iniValue(file, "INSTRUMENTO", "DESVIO_Z0"), QString::number(kDistanceError_mm));
    // A fresh workstation has never been calibrated.
    QFile::remove(road.path(QStringLiteral("Dados/Calibração/Coef.txt")));
}

void afterCalibration(Road& road)
{
    const QDir calibration(road.path(QStringLiteral("Dados/Calibração")));
    // One file per sphere: the reference radius first, then one value per ring.
    const char* const radii[] = {"7.73", "8.05", "8.34", "8.91"};
    for (int s = 1; s <= 4; ++s) {
        const QStringList lines =
            QString::fromLatin1(readAll(calibration.filePath(QStringLiteral("%1.txt").arg(s))))
                .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        ASSERT_GE(lines.size(), 33) << "sphere " << s;
        EXPECT_DOUBLE_EQ(lines.first().toDouble(), QByteArray(radii[s - 1]).toDouble()) << "sphere " << s;
    }

    // Intercept and slope of every ring; a working-distance error is a real correction.
    const QByteArray coef = readAll(calibration.filePath("Coef.txt"));
    EXPECT_EQ(coef.count("\r\n"), 64);
    const QStringList values = QString::fromLatin1(coef).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(values.size(), 64);
    double largestCorrection = 0;
    for (int ring = 0; ring < 32; ++ring) {
        bool okA = false, okB = false;
        const double a = values[2 * ring].toDouble(&okA), b = values[2 * ring + 1].toDouble(&okB);
        ASSERT_TRUE(okA && okB) << "ring " << ring + 1 << ": " << values[2 * ring].toStdString() << " "
                                << values[2 * ring + 1].toStdString();
        EXPECT_GT(b, 0.8) << "ring " << ring + 1;
        EXPECT_LT(b, 1.25) << "ring " << ring + 1;
        largestCorrection = std::max(largestCorrection, std::fabs(a + b * 7.8 - 7.8));
    }
    EXPECT_GT(largestCorrection, 0.005) << "the coefficients correct nothing";

    // The settings say when; the calibrator chosen is kept.
    const QString ini = road.path("VK1200.ini");
    const QString when = iniValue(ini, "MODULOS", "ULTIMACALIB");
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d/\\d\\d/\\d{4}( \\d\\d:\\d\\d:\\d\\d)?$"))
                    .match(when)
                    .hasMatch())
        << when.toStdString();
    EXPECT_EQ(when.left(10), QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
    EXPECT_EQ(iniValue(ini, "OPCOES", "TIPOCALIBRADOR"), QStringLiteral("1"));

    // Spheres off the calibration points: the uncalibrated instrument is visibly off, the
    // calibrated one is exact.
    const QString uncalibrated = uncalibratedSettings(road);
    for (const double r : {7.5, 8.6}) {
        const double truth = 337.5 / r;
        const QString sphere = QStringLiteral("SPHERE:%1").arg(r);
        const double before =
            measured(road, uncalibrated, road.path("Modulos/OlhoModelo.ini"), sphere, "antes").K1;
        const double after = measured(road, ini, road.path("Modulos/OlhoModelo.ini"), sphere, "depois").K1;
        std::printf("[ calibrate ] sphere %.2f mm: %.3f D true, %.3f D uncalibrated, %.3f D calibrated\n", r,
                    truth, before, after);
        EXPECT_GT(std::fabs(before - truth), kVisibleError_D) << "R = " << r;
        EXPECT_NEAR(after, truth, kCalibratedBound_D) << "R = " << r;
    }
}

} // namespace
LUMETRA_ROAD_STAGE_PREPARED(10, "calibrate", prepareCalibration, afterCalibration);
} // namespace lumetra::road
