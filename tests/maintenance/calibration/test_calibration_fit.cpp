// The calibration fit and its checks, the sphere and coefficient files, and the calibration
// date, as tables.
#include "CalibrationFit.h"
#include "calibration/CalibrationDate.h"
#include "calibration/CalibrationRun.h"

#include "MessageService.h"
#include "UBIniSettings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace lumetra;

namespace {

constexpr int kRings = 32;
using Spheres = std::array<SphereMeasurement, kCalibrationSphereCount>;

/// What an instrument measures on the four spheres when ring r reads measured(r, R) for a
/// sphere of radius R.
Spheres measure(const std::function<double(int ring, double radius)>& measured, int rings = kRings)
{
    Spheres s;
    for (int k = 0; k < kCalibrationSphereCount; ++k) {
        s[size_t(k)].reference_mm = kCalibrationSphereRadii_mm[size_t(k)];
        for (int r = 1; r <= rings; ++r)
            s[size_t(k)].ringRadii_mm.push_back(measured(r, kCalibrationSphereRadii_mm[size_t(k)]));
    }
    return s;
}

/// A sphere file as a module writes it, with the given decimal separator.
QByteArray sphereText(const SphereMeasurement& m, char separator)
{
    QByteArray text = QByteArray::number(m.reference_mm, 'f', 2) + "\r\n";
    for (double r : m.ringRadii_mm)
        text += QByteArray::number(r, 'f', 6) + "\r\n";
    return text.replace('.', separator);
}

// A working-distance error: every ring reads steeper by a few hundredths of a mm, more at the
// edge, and a little non-proportionally.
double workingDistance(int ring, double radius)
{
    return 0.02 + radius * (0.985 - 0.0002 * ring);
}

} // namespace

TEST(CalibrationFit, Table)
{
    struct Case
    {
        const char* name;
        std::function<Spheres()> spheres;
        bool ok;
        const char* errorPart; // a text the failure must name
    };
    const std::vector<Case> cases = {
        {"exact spheres give the identity", [] { return measure([](int, double r) { return r; }); }, true,
         ""},
        {"a working-distance error is undone", [] { return measure(workingDistance); }, true, ""},
        {"one sphere measured twice",
         [] {
             Spheres s = measure(workingDistance);
             s[2].ringRadii_mm = s[1].ringRadii_mm; // the disc was not turned from sphere 2 to 3
             return s;
         },
         false, "Anel 1, esfera 3 (8.34 mm)"},
        {"a short sphere file",
         [] {
             Spheres s = measure(workingDistance);
             s[3].ringRadii_mm.pop_back();
             return s;
         },
         false, "4.txt tem 31 anéis"},
        {"identical radii on every sphere", [] { return measure([](int, double) { return 7.9; }); }, false,
         "não é maior"},
        {"the file of another sphere",
         [] {
             Spheres s = measure(workingDistance);
             s[1].reference_mm = 8.34;
             return s;
         },
         false, "2.txt é de uma esfera de 8.340 mm"},
        {"an uncalibrated ring 6 % off",
         [] { return measure([](int ring, double r) { return ring == 7 ? r * 1.06 : r; }); }, false,
         "Anel 7, esfera 1"},
        {"a ring that does not lie on a line",
         [] {
             return measure(
                 [](int ring, double r) { return ring == 12 && r > 8.3 && r < 8.4 ? r + 0.03 : r; });
         },
         false, "Anel 12"},
        {"a slope outside 0.8 .. 1.25",
         [] { return measure([](int ring, double r) { return ring == 3 ? 8.2 + (r - 8.2) * 0.7 : r; }); },
         false, "Anel 3: a inclinação"},
    };
    for (const Case& c : cases) {
        const CalibrationFit fit = fitCalibration(c.spheres(), kRings);
        EXPECT_EQ(fit.ok, c.ok) << c.name << ": " << fit.error.toStdString();
        if (c.ok) {
            ASSERT_EQ(fit.rings.size(), size_t(kRings)) << c.name;
            const Spheres s = c.spheres();
            for (int r = 0; r < kRings; ++r)
                for (int k = 0; k < 4; ++k)
                    EXPECT_NEAR(fit.rings[size_t(r)].a +
                                    fit.rings[size_t(r)].b * s[size_t(k)].ringRadii_mm[size_t(r)],
                                kCalibrationSphereRadii_mm[size_t(k)], 1e-9)
                        << c.name << " ring " << r + 1;
        } else {
            EXPECT_TRUE(fit.rings.empty()) << c.name;
            EXPECT_TRUE(fit.error.contains(QString::fromUtf8(c.errorPart)))
                << c.name << ": " << fit.error.toStdString();
        }
    }
}

TEST(CalibrationFit, SixteenRingsUseTheFirstSixteenLinesOfLongerFiles)
{
    const CalibrationFit fit = fitCalibration(measure(workingDistance, 32), 16);
    ASSERT_TRUE(fit.ok) << fit.error.toStdString();
    EXPECT_EQ(fit.rings.size(), 16u);
    EXPECT_EQ(formatCoefficients(fit.rings).count("\r\n"), 32);
}

TEST(CalibrationFit, NonFiniteValuesFailInsteadOfBeingWritten)
{
    Spheres s = measure([](int, double r) { return r; });
    // Radii so large that the sums overflow: C++ gives infinities and NaN, not an error.
    for (int k = 0; k < 4; ++k)
        for (double& x : s[size_t(k)].ringRadii_mm)
            x = 1e308 * (k + 1);
    for (int k = 0; k < 4; ++k)
        s[size_t(k)].reference_mm = kCalibrationSphereRadii_mm[size_t(k)];
    const CalibrationFit fit = fitCalibration(s, kRings);
    EXPECT_FALSE(fit.ok);
}

TEST(CalibrationFiles, SphereFilesReadWithEitherSeparator)
{
    const Spheres truth = measure(workingDistance);
    for (char separator : {'.', ','}) {
        Spheres read;
        for (int k = 0; k < 4; ++k) {
            QString error;
            ASSERT_TRUE(parseSphereFile(sphereText(truth[size_t(k)], separator) + "\r\n\r\n",
                                        sphereFileName(k + 1), read[size_t(k)], &error))
                << error.toStdString();
        }
        const CalibrationFit fit = fitCalibration(read, kRings);
        EXPECT_TRUE(fit.ok) << separator << ": " << fit.error.toStdString();
        EXPECT_NEAR(read[0].ringRadii_mm[0], truth[0].ringRadii_mm[0], 1e-6);
    }
}

TEST(CalibrationFiles, NumbersTable)
{
    struct Case
    {
        const char* text;
        std::optional<double> value;
    };
    const Case cases[] = {{"7.73", 7.73},          {"7,730000", 7.73},        {"  8.05\r", 8.05},
                          {"-0,5", -0.5},          {"1e-3", 0.001},           {"", std::nullopt},
                          {"7.7.3", std::nullopt}, {"7,730.5", std::nullopt}, {"abc", std::nullopt},
                          {"inf", std::nullopt},   {"nan", std::nullopt}};
    for (const Case& c : cases) {
        const std::optional<double> v = parseCalibrationNumber(QString::fromLatin1(c.text));
        ASSERT_EQ(v.has_value(), c.value.has_value()) << c.text;
        if (v) {
            EXPECT_DOUBLE_EQ(*v, *c.value) << c.text;
        }
    }
}

TEST(CalibrationFiles, ABadLineIsNamedWithItsFile)
{
    SphereMeasurement m;
    QString error;
    EXPECT_FALSE(parseSphereFile("7.73\r\n7.70\r\nxx\r\n", "3.txt", m, &error));
    EXPECT_TRUE(error.contains("3.txt")) << error.toStdString();
    EXPECT_TRUE(error.contains("linha 3")) << error.toStdString();
    EXPECT_FALSE(parseSphereFile("", "1.txt", m, &error));
    EXPECT_TRUE(error.contains("1.txt"));
}

TEST(CalibrationFiles, CoefficientsRoundTripAndKeepThePreviousFile)
{
    QTemporaryDir dir;
    const CalibrationFit fit = fitCalibration(measure(workingDistance), kRings);
    ASSERT_TRUE(fit.ok);
    QString error;
    ASSERT_TRUE(saveCoefficients(dir.path(), fit.rings, &error)) << error.toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath(kPreviousCoefficientFileName)));

    QFile file(dir.filePath(kCoefficientFileName));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray first = file.readAll();
    file.close();
    EXPECT_EQ(first.count("\r\n"), 2 * kRings);
    EXPECT_FALSE(first.contains(','));
    std::vector<RingFit> back;
    ASSERT_TRUE(parseCoefficients(first, back, &error));
    ASSERT_EQ(back.size(), fit.rings.size());
    for (size_t k = 0; k < back.size(); ++k) {
        EXPECT_NEAR(back[k].a, fit.rings[k].a, 1e-14);
        EXPECT_NEAR(back[k].b, fit.rings[k].b, 1e-14);
    }

    const CalibrationFit identity = fitCalibration(measure([](int, double r) { return r; }), kRings);
    ASSERT_TRUE(saveCoefficients(dir.path(), identity.rings, &error));
    QFile previous(dir.filePath(kPreviousCoefficientFileName));
    ASSERT_TRUE(previous.open(QIODevice::ReadOnly));
    EXPECT_EQ(previous.readAll(), first);

    // A date that could not be recorded puts the previous coefficients back.
    ASSERT_TRUE(restorePreviousCoefficients(dir.path(), true));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), first);
    file.close();
    EXPECT_FALSE(saveCoefficients(dir.filePath("nao-existe"), fit.rings, &error));
    EXPECT_TRUE(error.contains("nao-existe"));
}

TEST(CalibrationFiles, PredictedPowerChangeOnASevenEightSphere)
{
    const CalibrationFit fit = fitCalibration(measure(workingDistance), kRings);
    ASSERT_TRUE(fit.ok);
    // Uncalibrated the instrument reads 7.8 mm as workingDistance(r, 7.8): steeper, more dioptres;
    // the new calibration takes them away.
    const PowerChange fromNone = predictedPowerChange({}, fit.rings, 7.8);
    const double ring1 = 337.5 / 7.8 - 337.5 / workingDistance(1, 7.8);
    const double ring32 = 337.5 / 7.8 - 337.5 / workingDistance(32, 7.8);
    EXPECT_NEAR(fromNone.max_D, std::max(ring1, ring32), 1e-6);
    EXPECT_NEAR(fromNone.min_D, std::min(ring1, ring32), 1e-6);
    EXPECT_LT(fromNone.mean_D, -0.1);
    // The same calibration again changes nothing.
    const PowerChange same = predictedPowerChange(fit.rings, fit.rings, 7.8);
    EXPECT_NEAR(same.mean_D, 0.0, 1e-9);
    EXPECT_NEAR(same.max_D, 0.0, 1e-9);
}

TEST(CalibrationDate, Table)
{
    struct Case
    {
        QString stored;
        QString caption;
    };
    const Case cases[] = {
        {"21/12/2026 14:05:09", "21/12/2026 14:05:09"},
        {"21/12/2026", "21/12/2026"},
        {"21/12/2026 00:00:00", "21/12/2026"},
        {"", "nunca calibrado"},
        {"Erro no parâmetro: MODULOS ->  ULTIMACALIB", "nunca calibrado"},
        {"31/02/2026", "nunca calibrado"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lastCalibrationCaption(c.stored), c.caption) << c.stored.toStdString();
    EXPECT_EQ(formatCalibrationDate(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5))), "02/01/2026 03:04:05");
    EXPECT_EQ(formatCalibrationDate(QDateTime(QDate(2026, 1, 2), QTime(0, 0))), "02/01/2026");
}

TEST(CalibrationDate, StartupReminderTable)
{
    const QDate today(2026, 12, 21);
    struct Case
    {
        QString stored;
        int days;
        bool reminds;
    };
    const Case cases[] = {
        {"21/11/2026 10:00:00", 30, false}, // exactly 30 days
        {"20/11/2026 23:59:59", 30, true},
        {"20/11/2026", 0, false}, // reminder off
        {"01/12/2026", 10, true},
        {"", 30, false}, // never calibrated: the window says so
        {"xx", 30, false},
    };
    for (const Case& c : cases) {
        const QString text = calibrationReminder(c.stored, c.days, today);
        EXPECT_EQ(!text.isEmpty(), c.reminds) << c.stored.toStdString() << " / " << c.days;
    }
    EXPECT_TRUE(calibrationReminder("20/11/2026", 30, today).contains("há 31 dias"));
    EXPECT_EQ(calibrationReminderDays(""), kDefaultCalibrationDays);
    EXPECT_EQ(calibrationReminderDays("abc"), kDefaultCalibrationDays);
    EXPECT_EQ(calibrationReminderDays(" 45 "), 45);
    EXPECT_EQ(calibrationReminderDays("0"), 0);
}

TEST(CalibrationSave, TheDateFollowsTheCoefficientsOrNothingChanges)
{
    QTemporaryDir dir;
    const QByteArray old = "0\r\n1\r\n";
    auto writeOld = [&] {
        QFile f(dir.filePath(kCoefficientFileName));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(old);
    };
    auto coefficients = [&] {
        QFile f(dir.filePath(kCoefficientFileName));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const CalibrationFit fit = fitCalibration(measure(workingDistance), kRings);
    ASSERT_TRUE(fit.ok);
    const QDateTime when(QDate(2026, 12, 21), QTime(10, 0, 0));
    RecordingMessageService messages;
    ScopedMessageService scope(&messages);

    // The settings file cannot be written: the previous coefficients are put back.
    writeOld();
    TBIniSettings unwritable;
    unwritable.setFileNameOverride(dir.filePath("nao-existe/VK1200.ini"));
    QString error;
    EXPECT_FALSE(saveCalibration(dir.path(), fit, unwritable, when, &error));
    EXPECT_TRUE(error.contains("data da calibração")) << error.toStdString();
    EXPECT_EQ(coefficients(), old);

    // Without an earlier Coef.txt, none is left behind.
    ASSERT_TRUE(QFile::remove(dir.filePath(kCoefficientFileName)));
    EXPECT_FALSE(saveCalibration(dir.path(), fit, unwritable, when, &error));
    EXPECT_FALSE(QFile::exists(dir.filePath(kCoefficientFileName)));

    // Both written: the new coefficients, the old ones kept, the date.
    writeOld();
    TBIniSettings settings;
    settings.setFileNameOverride(dir.filePath("VK1200.ini"));
    settings.WriteValue("Str", "CAMERA", "BRILHO", "128");
    settings.WriteValue("Str", "CAMERA", "CONTRASTE", "128");
    ASSERT_TRUE(saveCalibration(dir.path(), fit, settings, when, &error)) << error.toStdString();
    EXPECT_EQ(coefficients(), formatCoefficients(fit.rings));
    QFile previous(dir.filePath(kPreviousCoefficientFileName));
    ASSERT_TRUE(previous.open(QIODevice::ReadOnly));
    EXPECT_EQ(previous.readAll(), old);
    EXPECT_EQ(settings.ReadValue(settings.FileName(), "Str", "MODULOS", "ULTIMACALIB"),
              "21/12/2026 10:00:00");
    EXPECT_EQ(settings.lastCalibration(), "21/12/2026 10:00:00");
}

TEST(CoefficientFile, CheckedAsTheFitChecksItsResults)
{
    std::vector<RingFit> good(kRings, RingFit{0.02, 0.99, 0.0});
    good[5] = RingFit{0.0, 0.0, 0.0}; // a ring the calibration had no line for
    auto with = [&](const std::function<void(std::vector<RingFit>&)>& change) {
        std::vector<RingFit> r = good;
        change(r);
        return formatCoefficients(r);
    };
    struct Case
    {
        const char* what;
        std::function<void(const QString& dir)> lay;
        CoefficientFileCheck::State state;
        const char* says;
    };
    auto write = [](const QByteArray& bytes) {
        return [bytes](const QString& dir) {
            QFile f(QDir(dir).filePath(kCoefficientFileName));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        };
    };
    const Case cases[] = {
        {"as the calibration writes it", write(formatCoefficients(good)), CoefficientFileCheck::State::Ok,
         nullptr},
        {"none yet", [](const QString&) {}, CoefficientFileCheck::State::Missing, "ainda não foi calibrado"},
        {"empty", write({}), CoefficientFileCheck::State::Bad, "tem 0 valores; a calibração grava 64"},
        {"a line missing", write(formatCoefficients(good).chopped(6)), CoefficientFileCheck::State::Bad,
         "número ímpar"},
        {"16 rings' worth", write(formatCoefficients(std::vector<RingFit>(16, RingFit{0.0, 1.0, 0.0}))),
         CoefficientFileCheck::State::Bad, "tem 32 valores"},
        {"random bytes", write("\x89PNG\r\n\x1a\n\x01\x02"), CoefficientFileCheck::State::Bad,
         "não é um número"},
        {"NaN", write(QByteArray("nan\r\n").repeated(64)), CoefficientFileCheck::State::Bad,
         "não é um número"},
        // ring 1's slope doubled: K1 39.19 D against a truth of 44.41 D without this check
        {"a slope doubled", write(with([](auto& r) { r[0].b *= 2; })), CoefficientFileCheck::State::Bad,
         "inclinação do anel 1"},
        {"a folder", [](const QString& dir) { QDir(dir).mkdir(kCoefficientFileName); },
         CoefficientFileCheck::State::Bad, "não é um arquivo comum"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        c.lay(dir.path());
        const CoefficientFileCheck check = checkCoefficientFile(dir.path(), kRings);
        EXPECT_EQ(check.state, c.state);
        if (c.says) {
            EXPECT_TRUE(check.message.contains(QString::fromUtf8(c.says))) << check.message.toStdString();
            EXPECT_TRUE(check.message.contains(QDir::toNativeSeparators(dir.filePath(kCoefficientFileName))));
        } else {
            EXPECT_TRUE(check.message.isEmpty()) << check.message.toStdString();
        }
    }
}
