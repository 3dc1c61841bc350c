#include "CalibrationFit.h"

#include "TextCodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>

#include <algorithm>
#include <cmath>

namespace lumetra {

namespace {

QString mm(double value)
{
    return QString::number(value, 'f', 3);
}

QString sphereLabel(int index)
{
    return QStringLiteral("esfera %1 (%2 mm)").arg(index + 1).arg(calibrationSphereText(index + 1));
}

CalibrationFit failure(const QString& error)
{
    CalibrationFit fit;
    fit.error = error;
    return fit;
}

} // namespace

QString calibrationSphereText(int sphere)
{
    if (sphere < 1 || sphere > kCalibrationSphereCount)
        return {};
    return QString::number(kCalibrationSphereRadii_mm[size_t(sphere - 1)], 'f', 2);
}

QString sphereFileName(int sphere)
{
    return QString::number(sphere) + QStringLiteral(".txt");
}

std::optional<double> parseCalibrationNumber(const QString& text)
{
    // Modules running under a Brazilian locale write "7,730000": both separators are read,
    // whatever the workstation's own locale says.
    QString t = text.trimmed();
    if (t.isEmpty() || t.count(u',') + t.count(u'.') > 1)
        return std::nullopt;
    t.replace(u',', u'.');
    bool ok = false;
    const double value = QLocale::c().toDouble(t, &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

bool parseSphereFile(const QByteArray& text, const QString& fileName, SphereMeasurement& out, QString* error)
{
    out = SphereMeasurement{};
    QStringList lines = splitLines(text);
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
    if (lines.isEmpty()) {
        if (error)
            *error = QStringLiteral("O arquivo %1 está vazio.").arg(fileName);
        return false;
    }
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const std::optional<double> value = parseCalibrationNumber(lines[i]);
        if (!value) {
            if (error)
                *error = QStringLiteral("O arquivo %1 tem na linha %2 um valor que não é um número: \"%3\".")
                             .arg(fileName)
                             .arg(i + 1)
                             .arg(lines[i].trimmed());
            out = SphereMeasurement{};
            return false;
        }
        if (i == 0)
            out.reference_mm = *value;
        else
            out.ringRadii_mm.push_back(*value);
    }
    return true;
}

CalibrationFit fitCalibration(const std::array<SphereMeasurement, kCalibrationSphereCount>& spheres,
                              int ringCount)
{
    if (ringCount < 1)
        return failure(QStringLiteral("Número de anéis inválido: %1.").arg(ringCount));
    for (int s = 0; s < kCalibrationSphereCount; ++s) {
        const SphereMeasurement& m = spheres[size_t(s)];
        const double nominal = kCalibrationSphereRadii_mm[size_t(s)];
        if (!(std::fabs(m.reference_mm - nominal) <= kReferenceTolerance_mm))
            return failure(QStringLiteral("O arquivo %1 é de uma esfera de %2 mm, não da %3.")
                               .arg(sphereFileName(s + 1), mm(m.reference_mm), sphereLabel(s)));
        if (m.ringRadii_mm.size() < size_t(ringCount))
            return failure(QStringLiteral("O arquivo %1 tem %2 anéis; são necessários %3.")
                               .arg(sphereFileName(s + 1))
                               .arg(m.ringRadii_mm.size())
                               .arg(ringCount));
    }

    CalibrationFit fit;
    fit.rings.reserve(size_t(ringCount));
    for (int ring = 1; ring <= ringCount; ++ring) {
        std::array<double, kCalibrationSphereCount> x{}, y{};
        for (int s = 0; s < kCalibrationSphereCount; ++s) {
            x[size_t(s)] = spheres[size_t(s)].ringRadii_mm[size_t(ring - 1)];
            y[size_t(s)] = spheres[size_t(s)].reference_mm;
            const double deviation = std::fabs(x[size_t(s)] - y[size_t(s)]) / y[size_t(s)];
            if (!(deviation <= kMaxUncalibratedDeviation))
                return failure(
                    QStringLiteral(
                        "Anel %1, %2: o raio medido, %3 mm, difere mais de %4 % do raio da esfera.")
                        .arg(ring)
                        .arg(sphereLabel(s), mm(x[size_t(s)]))
                        .arg(kMaxUncalibratedDeviation * 100.0, 0, 'f', 0));
            // An operator who forgot to turn the disc measures one sphere twice: its ring radii
            // then stand still from one sphere to the next.
            if (s > 0 && !(x[size_t(s)] > x[size_t(s - 1)]))
                return failure(
                    QStringLiteral("Anel %1, %2: o raio medido, %3 mm, não é maior que o da esfera %4 "
                                   "(%5 mm). A mesma esfera foi medida duas vezes?")
                        .arg(ring)
                        .arg(sphereLabel(s), mm(x[size_t(s)]))
                        .arg(s)
                        .arg(mm(x[size_t(s - 1)])));
        }
        double meanX = 0, meanY = 0;
        for (int s = 0; s < kCalibrationSphereCount; ++s) {
            meanX += x[size_t(s)];
            meanY += y[size_t(s)];
        }
        meanX /= kCalibrationSphereCount;
        meanY /= kCalibrationSphereCount;
        double sxx = 0, sxy = 0;
        for (int s = 0; s < kCalibrationSphereCount; ++s) {
            sxx += (x[size_t(s)] - meanX) * (x[size_t(s)] - meanX);
            sxy += (x[size_t(s)] - meanX) * (y[size_t(s)] - meanY);
        }
        RingFit r;
        r.b = sxy / sxx;
        r.a = meanY - r.b * meanX;
        // A division by zero gives an infinity or NaN here instead of an error.
        if (!(sxx > 0) || !std::isfinite(r.a) || !std::isfinite(r.b))
            return failure(
                QStringLiteral("Anel %1: os raios medidos nas quatro esferas não permitem o ajuste.")
                    .arg(ring));
        if (!(r.b >= kMinSlope && r.b <= kMaxSlope))
            return failure(
                QStringLiteral("Anel %1: a inclinação do ajuste, %2, está fora do intervalo de %3 a %4.")
                    .arg(ring)
                    .arg(r.b, 0, 'f', 4)
                    .arg(kMinSlope, 0, 'f', 2)
                    .arg(kMaxSlope, 0, 'f', 2));
        int worst = 0;
        for (int s = 0; s < kCalibrationSphereCount; ++s) {
            const double residual = std::fabs(y[size_t(s)] - (r.a + r.b * x[size_t(s)]));
            if (residual > r.residual_mm) {
                r.residual_mm = residual;
                worst = s;
            }
        }
        if (!(r.residual_mm <= kMaxResidual_mm))
            return failure(QStringLiteral("Anel %1, %2: o resíduo do ajuste, %3 mm, passa de %4 mm.")
                               .arg(ring)
                               .arg(sphereLabel(worst), QString::number(r.residual_mm, 'f', 4),
                                    QString::number(kMaxResidual_mm, 'f', 2)));
        fit.rings.push_back(r);
    }
    fit.ok = true;
    return fit;
}

QByteArray formatCoefficients(const std::vector<RingFit>& rings)
{
    QStringList lines;
    for (const RingFit& r : rings)
        lines << QString::number(r.a, 'g', 15) << QString::number(r.b, 'g', 15);
    return joinLinesCrLf(lines);
}

bool parseCoefficients(const QByteArray& text, std::vector<RingFit>& rings, QString* error)
{
    rings.clear();
    std::vector<double> values;
    const QStringList lines = splitLines(text);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].trimmed().isEmpty())
            continue;
        const std::optional<double> v = parseCalibrationNumber(lines[i]);
        if (!v) {
            if (error)
                *error = QStringLiteral("%1, linha %2: \"%3\" não é um número.")
                             .arg(kCoefficientFileName)
                             .arg(i + 1)
                             .arg(lines[i]);
            return false;
        }
        values.push_back(*v);
    }
    if (values.size() % 2 != 0) {
        if (error)
            *error = QStringLiteral("%1 tem um número ímpar de valores.").arg(kCoefficientFileName);
        return false;
    }
    for (size_t k = 0; k < values.size(); k += 2)
        rings.push_back(RingFit{values[k], values[k + 1], 0.0});
    return true;
}

CoefficientFileCheck checkCoefficientFile(const QString& calibrationDir, int ringCount)
{
    CoefficientFileCheck c;
    const QString path = QDir(calibrationDir).filePath(kCoefficientFileName);
    const QString shown = QDir::toNativeSeparators(path);
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink()) {
        c.state = CoefficientFileCheck::State::Missing;
        c.message =
            QStringLiteral("Este aparelho ainda não foi calibrado (não há o arquivo %1): os exames são "
                           "medidos sem calibração. Faça a calibração pelo botão Calibração.")
                .arg(shown);
        return c;
    }
    auto bad = [&](const QString& why) {
        c.state = CoefficientFileCheck::State::Bad;
        c.message =
            QStringLiteral("O arquivo de calibração %1 está danificado: %2 Nenhum exame pode ser medido "
                           "com ele. Calibre o aparelho novamente (botão Calibração).")
                .arg(shown, why);
        return c;
    };
    if (!info.isFile())
        return bad(QStringLiteral("não é um arquivo comum."));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return bad(QStringLiteral("não pôde ser lido (%1).").arg(file.errorString()));
    std::vector<RingFit> rings;
    QString error;
    if (!parseCoefficients(file.read(1 << 20), rings, &error))
        return bad(error);
    if (int(rings.size()) != ringCount)
        return bad(QStringLiteral("tem %1 valores; a calibração grava %2 (dois por anel, %3 anéis).")
                       .arg(rings.size() * 2)
                       .arg(2 * ringCount)
                       .arg(ringCount));
    for (size_t r = 0; r < rings.size(); ++r) {
        const RingFit& f = rings[r];
        if (f.a == 0.0 && f.b == 0.0)
            continue; // a ring the calibration had no line for
        if (!std::isfinite(f.a) || !std::isfinite(f.b) || f.b < kMinSlope || f.b > kMaxSlope)
            return bad(
                QStringLiteral("a inclinação do anel %1 (%2) está fora da faixa de uma calibração válida "
                               "(%3 a %4).")
                    .arg(r + 1)
                    .arg(f.b)
                    .arg(kMinSlope)
                    .arg(kMaxSlope));
    }
    return c;
}

bool saveCoefficients(const QString& calibrationDir, const std::vector<RingFit>& rings, QString* error)
{
    const QDir dir(calibrationDir);
    if (!dir.exists()) {
        if (error)
            *error = QStringLiteral("A pasta de calibração não existe: %1")
                         .arg(QDir::toNativeSeparators(calibrationDir));
        return false;
    }
    const QString target = dir.filePath(kCoefficientFileName);
    QSaveFile file(target);
    const QByteArray text = formatCoefficients(rings);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size()) {
        if (error)
            *error = QStringLiteral("Não foi possível gravar %1: %2")
                         .arg(QDir::toNativeSeparators(target), file.errorString());
        return false;
    }
    // The previous coefficients are kept before the new file takes their place; a copy that
    // fails leaves the old Coef.txt untouched.
    if (QFile::exists(target)) {
        const QString previous = dir.filePath(kPreviousCoefficientFileName);
        QSaveFile backup(previous);
        QFile old(target);
        if (!old.open(QIODevice::ReadOnly) || !backup.open(QIODevice::WriteOnly)) {
            file.cancelWriting();
            if (error)
                *error = QStringLiteral("Não foi possível guardar a calibração anterior em %1.")
                             .arg(QDir::toNativeSeparators(previous));
            return false;
        }
        const QByteArray oldText = old.readAll();
        if (backup.write(oldText) != oldText.size() || !backup.commit()) {
            file.cancelWriting();
            if (error)
                *error = QStringLiteral("Não foi possível guardar a calibração anterior em %1.")
                             .arg(QDir::toNativeSeparators(previous));
            return false;
        }
    }
    if (!file.commit()) {
        if (error)
            *error = QStringLiteral("Não foi possível gravar %1: %2")
                         .arg(QDir::toNativeSeparators(target), file.errorString());
        return false;
    }
    return true;
}

bool restorePreviousCoefficients(const QString& calibrationDir, bool hadPrevious)
{
    const QDir dir(calibrationDir);
    const QString target = dir.filePath(kCoefficientFileName);
    if (!hadPrevious)
        return QFile::remove(target) || !QFile::exists(target);
    QFile previous(dir.filePath(kPreviousCoefficientFileName));
    if (!previous.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = previous.readAll();
    QSaveFile file(target);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size() && file.commit();
}

PowerChange predictedPowerChange(const std::vector<RingFit>& oldRings, const std::vector<RingFit>& newRings,
                                 double radius_mm)
{
    PowerChange change;
    bool first = true;
    double sum = 0;
    for (size_t k = 0; k < newRings.size(); ++k) {
        const RingFit& n = newRings[k];
        // What the uncalibrated instrument measures on this sphere, by the new line.
        const double measured = (radius_mm - n.a) / n.b;
        double before = measured;
        if (k < oldRings.size() && !(oldRings[k].a == 0.0 && oldRings[k].b == 0.0))
            before = oldRings[k].a + oldRings[k].b * measured;
        const double d = 337.5 / radius_mm - 337.5 / before;
        sum += d;
        change.min_D = first ? d : std::min(change.min_D, d);
        change.max_D = first ? d : std::max(change.max_D, d);
        first = false;
    }
    if (!newRings.empty())
        change.mean_D = sum / double(newRings.size());
    return change;
}

} // namespace lumetra
