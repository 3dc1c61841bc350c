#pragma once
// What the calibration and exam checks share: the workstation's settings files read and copied,
// and a measurement by the workstation's own modules outside the program (lumetra-cli), to
// compare what the program stored with what the instrument reads.
#include "Road.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <cmath>

namespace lumetra::road::measure {

inline QByteArray readAll(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool writeAll(const QString& file, const QByteArray& bytes)
{
    QFile f(file);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

/// A key's value in a settings file (Latin-1, "[SECTION]" then "KEY=value").
inline QString iniValue(const QString& file, const QString& section, const QString& key)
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

/// A copy of the file at copy with every line "KEY=..." made "KEY=value"; false when the key
/// is not there.
inline bool copyWithKey(const QString& file, const QString& copy, const QString& key, const QString& value)
{
    QString text = QString::fromLatin1(readAll(file));
    const QRegularExpression line(QStringLiteral("(?m)^%1=.*$").arg(QRegularExpression::escape(key)));
    if (!text.contains(line))
        return false;
    text.replace(line, key + QLatin1Char('=') + value);
    return writeAll(copy, text.toLatin1());
}

/// A copy of the workstation's settings whose data directory holds no calibration: the
/// instrument as it measures uncalibrated.
inline QString uncalibratedSettings(Road& road)
{
    const QString copy = QDir(road.scratch).filePath("medida-sem-calibracao.ini");
    EXPECT_TRUE(
        copyWithKey(road.path("VK1200.ini"), copy, "DIRCT", QDir(road.scratch).filePath("sem-calibracao")));
    return copy;
}

struct Keratometry
{
    double K1 = std::nan(""), K2 = std::nan("");
};

/// The simulated keratometry of an exam already stored (prefix EXAMES/patient/exam).
inline Keratometry keratometry(Road& road, const QString& ini, const QString& prefix)
{
    QString out, err;
    const int code = road.cli({"keratometry", "--prefix", prefix, "--ini", ini}, &out, &err);
    EXPECT_EQ(code, 0) << err.toStdString();
    const QJsonObject k = QJsonDocument::fromJson(out.toUtf8()).object();
    return code ? Keratometry{}
                : Keratometry{k.value("K1").toDouble(std::nan("")), k.value("K2").toDouble(std::nan(""))};
}

/// eye ("OD", "OS" or "SPHERE:r") of the model file captured and measured by the workstation's
/// modules with the settings ini (and the calibration its data directory holds).
inline Keratometry measured(Road& road, const QString& ini, const QString& model, const QString& eye,
                            const QString& tag)
{
    const QString dir = QDir(road.scratch).filePath(QStringLiteral("medida-") + tag);
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    const QString image = QDir(dir).filePath("captura.bmp");
    QString out, err;
    if (road.cli({"simulate", "--model", model, "--eye", eye, "--central", image, "--ini", ini}, &out,
                 &err) != 0) {
        ADD_FAILURE() << "simulate " << eye.toStdString() << ": " << err.toStdString();
        return {};
    }
    const QString prefix = QDir(dir).filePath("exames/1/1");
    if (road.cli({"process", "--image", image, "--prefix", prefix, "--ini", ini}, &out, &err) != 0) {
        ADD_FAILURE() << "process " << eye.toStdString() << ": " << out.toStdString() << err.toStdString();
        return {};
    }
    return keratometry(road, ini, prefix);
}

} // namespace lumetra::road::measure
