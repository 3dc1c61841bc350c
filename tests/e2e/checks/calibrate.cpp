// The calibration of the day. Before the program starts, the technician sets the simulated
// instrument's working-distance error in the model-eye file the capture module's settings name
// (no window sets it: on a real instrument it is how the patient's head rests). After the run:
// the sphere files and the coefficients are written, the settings say when, and a sphere
// measured with the new calibration reads its true power where the uncalibrated instrument
// does not.
#include "Road.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <cmath>

namespace lumetra::road {
namespace {

/// Eyes and spheres held this far behind the working distance: about 0.4 D too steep.
constexpr double kDistanceError_mm = 0.5;
/// The instrument's accuracy on calibrated spheres (the accuracy table of the reference
/// instrument), and what an uncalibrated error must at least be to show.
constexpr double kCalibratedBound_D = 0.02;
constexpr double kVisibleError_D = 0.2;

QByteArray readAll(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeAll(const QString& file, const QByteArray& bytes)
{
    QFile f(file);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

/// A key's value in a settings file (Latin-1, "[SECTION]" then "KEY=value").
QString iniValue(const QString& file, const QString& section, const QString& key)
{
    QString current;
    for (const QString& raw : QString::fromLatin1(readAll(file)).split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1Char('[')))
            current = line.mid(1, line.indexOf(QLatin1Char(']')) - 1);
        else if (current.compare(section, Qt::CaseInsensitive) == 0 &&
                 line.section(QLatin1Char('='), 0, 0).compare(key, Qt::CaseInsensitive) == 0)
            return line.section(QLatin1Char('='), 1);
    }
    return QString();
}

void prepareCalibration(Road& road)
{
    // The model eye of the simulated instrument: every sphere and eye from now on sits behind
    // the working distance.
    const QString file = road.path("Modulos/OlhoModelo.ini");
    QByteArray text = readAll(file);
    ASSERT_FALSE(text.isEmpty()) << file.toStdString();
    static const QRegularExpression line(QStringLiteral("(?m)^DESVIO_Z0=.*$"));
    QString latin = QString::fromLatin1(text);
    const QString wanted = QStringLiteral("DESVIO_Z0=%1").arg(kDistanceError_mm);
    ASSERT_TRUE(latin.contains(line)) << "no DESVIO_Z0 in " << file.toStdString();
    latin.replace(line, wanted);
    ASSERT_TRUE(writeAll(file, latin.toLatin1()));
    ASSERT_EQ(iniValue(file, "INSTRUMENTO", "DESVIO_Z0"), QString::number(kDistanceError_mm));
    // A fresh workstation has never been calibrated.
    QFile::remove(road.path(QStringLiteral("Dados/Calibração/Coef.txt")));
}

/// K1 of a sphere of that radius captured and measured by the workstation's own modules, with
/// the calibration the settings file ini points at. NaN when a tool failed.
double measuredSphere_D(Road& road, const QString& ini, double radius_mm, const QString& tag)
{
    const QString dir = QDir(road.scratch).filePath(QStringLiteral("calibracao-") + tag);
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    const QString image = QDir(dir).filePath("esfera.bmp");
    QString out, err;
    const int captured = road.cli({"simulate", "--model", road.path("Modulos/OlhoModelo.ini"), "--eye",
                                   QStringLiteral("SPHERE:%1").arg(radius_mm), "--central", image, "--ini", ini},
                                  &out, &err);
    EXPECT_EQ(captured, 0) << err.toStdString();
    const QString prefix = QDir(dir).filePath("exames/1/1");
    const int processed = road.cli({"process", "--image", image, "--prefix", prefix, "--ini", ini}, &out, &err);
    EXPECT_EQ(processed, 0) << out.toStdString() << err.toStdString();
    const int measured = road.cli({"keratometry", "--prefix", prefix, "--ini", ini}, &out, &err);
    EXPECT_EQ(measured, 0) << err.toStdString();
    if (captured || processed || measured)
        return std::nan("");
    return QJsonDocument::fromJson(out.toUtf8()).object().value("K1").toDouble(std::nan(""));
}

void afterCalibration(Road& road)
{
    const QDir calibration(road.path(QStringLiteral("Dados/Calibração")));
    // One file per sphere: the reference radius first, then one value per ring.
    const char* const radii[] = {"7.73", "8.05", "8.34", "8.91"};
    for (int s = 1; s <= 4; ++s) {
        const QStringList lines = QString::fromLatin1(readAll(calibration.filePath(QStringLiteral("%1.txt").arg(s))))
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
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d/\\d\\d/\\d{4}( \\d\\d:\\d\\d:\\d\\d)?$")).match(when).hasMatch())
        << when.toStdString();
    EXPECT_EQ(when.left(10), QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
    EXPECT_EQ(iniValue(ini, "OPCOES", "TIPOCALIBRADOR"), QStringLiteral("1"));

    // Spheres off the calibration points: the uncalibrated instrument (a copy of the settings
    // whose data directory has no calibration) is visibly off, the calibrated one is exact.
    const QString uncalibrated = QDir(road.scratch).filePath("calibracao-sem.ini");
    QString settings = QString::fromLatin1(readAll(ini));
    settings.replace(QRegularExpression(QStringLiteral("(?m)^DIRCT=.*$")),
                     QStringLiteral("DIRCT=") + QDir(road.scratch).filePath("sem-calibracao"));
    ASSERT_TRUE(writeAll(uncalibrated, settings.toLatin1()));
    for (const double r : {7.5, 8.6}) {
        const double truth = 337.5 / r;
        const double before = measuredSphere_D(road, uncalibrated, r, QStringLiteral("antes"));
        const double after = measuredSphere_D(road, ini, r, QStringLiteral("depois"));
        std::printf("[ calibrate ] sphere %.2f mm: %.3f D true, %.3f D uncalibrated, %.3f D calibrated\n", r, truth,
                    before, after);
        EXPECT_GT(std::fabs(before - truth), kVisibleError_D) << "R = " << r;
        EXPECT_NEAR(after, truth, kCalibratedBound_D) << "R = " << r;
    }
}

} // namespace
LUMETRA_ROAD_STAGE_PREPARED(10, "calibrate", prepareCalibration, afterCalibration);
} // namespace lumetra::road
