// The preference is in the settings file after "OK" and "Sair", and still there after the next
// run; at the end of the day nothing was written under the wrong patient.
#include "Road.h"
#include "driver/RoadPeople.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace lumetra::road {
namespace {

/// A key of the settings file as stored (sections and keys compare without regard to case).
QString setting(const Road& road, const QString& section, const QString& key)
{
    QFile f(road.path(QStringLiteral("VK1200.ini")));
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("(no settings file)");
    QString current;
    for (const QString& raw : QString::fromLatin1(f.readAll()).split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']')))
            current = line.mid(1, line.size() - 2);
        else if (current.compare(section, Qt::CaseInsensitive) == 0 &&
                 line.section(QLatin1Char('='), 0, 0).trimmed().compare(key, Qt::CaseInsensitive) == 0)
            return line.section(QLatin1Char('='), 1).trimmed();
    }
    return QStringLiteral("(missing)");
}

void expectPreference(const Road& road)
{
    EXPECT_EQ(setting(road, "MAPA", "EXIBECERATOMETRIAPONTUAL"), "1");
    EXPECT_EQ(setting(road, "MAPA", "CORCERATOMETRIAPONTUAL"), "Amarela");
    // The other map preference on that page stayed as provisioned.
    EXPECT_EQ(setting(road, "MAPA", "EXIBEGRADE"), "1");
}

void afterPreference(Road& road)
{
    expectPreference(road);
}

/// The first patient, whose name the second one's begins with, was never examined: no exam,
/// no report, no image, no file; every exam and report row is the second patient's.
void expectNothingUnderWrongPatient(const Road& road)
{
    const QString first = road.scalar(QStringLiteral("SELECT CODIGO FROM PACIENTES WHERE NOME = '%1'")
                                          .arg(QString::fromUtf8(kFirstPatient)));
    const QString second = road.scalar(QStringLiteral("SELECT CODIGO FROM PACIENTES WHERE NOME = '%1'")
                                           .arg(QString::fromUtf8(kSecondPatient)));
    ASSERT_FALSE(first.isEmpty());
    ASSERT_FALSE(second.isEmpty());
    EXPECT_EQ(road.scalar(QStringLiteral("SELECT COUNT(*) FROM EXAMES WHERE CODPACIENTE = %1").arg(first)),
              "0");
    EXPECT_EQ(road.scalar(QStringLiteral("SELECT COUNT(*) FROM LAUDOS WHERE CODPACIENTE = %1").arg(first)),
              "0");
    EXPECT_EQ(
        road.scalar(QStringLiteral("SELECT TOTALEXAMES FROM PACIENTES WHERE CODIGO = %1").arg(first)).toInt(),
        0);
    EXPECT_EQ(road.scalar(QStringLiteral("SELECT COUNT(*) FROM EXAMES WHERE CODPACIENTE <> %1").arg(second)),
              "0");
    EXPECT_EQ(road.scalar(QStringLiteral("SELECT COUNT(*) FROM LAUDOS WHERE CODPACIENTE <> %1").arg(second)),
              "0");
    // Images and orthokeratology values hang on exams; a report names exams of its own patient.
    EXPECT_EQ(road.scalar(QStringLiteral("SELECT COUNT(*) FROM ARQUIVOS A LEFT JOIN EXAMES E ON E.CODIGO = "
                                         "A.CODIGO_EXAMES WHERE E.CODPACIENTE IS DISTINCT FROM %1")
                              .arg(second)),
              "0");
    EXPECT_EQ(road.scalar(QStringLiteral("SELECT COUNT(*) FROM EXAMESORTO O LEFT JOIN EXAMES E ON E.CODIGO = "
                                         "O.CODEXAME WHERE E.CODPACIENTE IS DISTINCT FROM %1")
                              .arg(second)),
              "0");
    EXPECT_EQ(road.scalar(QStringLiteral("SELECT COUNT(*) FROM LAUDOS L JOIN EXAMES E ON E.CODIGO IN "
                                         "(L.MEDIDAOD, L.MEDIDAOS) WHERE E.CODPACIENTE <> L.CODPACIENTE")),
              "0");
    EXPECT_NE(road.scalar(QStringLiteral("SELECT COUNT(*) FROM EXAMES WHERE CODPACIENTE = %1").arg(second)),
              "0");
    // On disk: only the second patient's directories hold exam and report files.
    for (const QString& dir : {QStringLiteral("Dados/Exames"), QStringLiteral("Dados/Laudos")}) {
        EXPECT_FALSE(QFileInfo::exists(road.path(dir + QLatin1Char('/') + first))) << dir.toStdString();
        for (const QFileInfo& entry :
             QDir(road.path(dir)).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot))
            EXPECT_EQ(entry.fileName(), second) << "in " << dir.toStdString();
    }
}

void afterPreferenceKept(Road& road)
{
    expectPreference(road);
    expectNothingUnderWrongPatient(road);
}

} // namespace
LUMETRA_ROAD_STAGE(80, "preference", afterPreference);
LUMETRA_ROAD_STAGE(81, "preference-kept", afterPreferenceKept);
} // namespace lumetra::road
