// Backup, deletion and restore of the examined patient's exam:
//  70 (an empty medium plugged in first) the medium holds every exam and report file byte for byte, and the
//  database; every item
//     is marked; the exam with the report is named for the next steps, and what the tables and
//     files hold is kept aside;
//  71 that exam, its images, its orthokeratology values, its report and all their files are
//     gone, and nothing else changed but the patient's exam count;
//  72 (the backup's disk plugged in again) after the restore the tables and the files are again what they
//  were at the backup.
#include "Road.h"
#include "driver/RoadPeople.h"
#include "search_rows.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace lumetra::road {
namespace {

const QString kPatient = QString::fromUtf8(kSecondPatient);

/// Under the road's scratch directory, or beside a kept workstation when the scratch lies
/// inside it (the backup refuses a medium inside the workstation's folders).
QString mediumDir(const Road& road)
{
    const QString ws = QDir::cleanPath(road.workstation);
    const QString medium = QDir::cleanPath(QDir(road.scratch).filePath(QStringLiteral("midia-backup")));
    return medium.startsWith(ws + QLatin1Char('/')) ? ws + QStringLiteral("-midia-backup") : medium;
}

QString scratchFile(const Road& road, const QString& name)
{
    return QDir(road.scratch).filePath(name);
}

bool writeText(const QString& path, const QString& text)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text.toUtf8()) >= 0;
}

QString readText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

QString joinFiles(const QMap<QString, QString>& files)
{
    QStringList lines;
    for (auto it = files.begin(); it != files.end(); ++it)
        lines << it.key() + QLatin1Char('\t') + it.value();
    return lines.join(QLatin1Char('\n'));
}

/// The exam and report files of the workstation, under "Exames/" and "Laudos/" as the medium
/// lays them out.
QMap<QString, QString> workstationFiles(const Road& road)
{
    QMap<QString, QString> all;
    for (const QString& dir : {QStringLiteral("Exames"), QStringLiteral("Laudos")}) {
        const QMap<QString, QString> inside = rows::files(road.path(QStringLiteral("Dados/") + dir));
        for (auto it = inside.begin(); it != inside.end(); ++it)
            all.insert(dir + QLatin1Char('/') + it.key(), it.value());
    }
    return all;
}

struct Target
{
    QString patient;
    QString exam;
    QStringList reports;
};

Target readTarget(const Road& road)
{
    Target t;
    const QStringList lines =
        readText(scratchFile(road, QStringLiteral("exame-do-backup.txt"))).split(QLatin1Char('\n'));
    t.exam = lines.value(0).trimmed();
    t.patient = lines.value(2).trimmed();
    t.reports = lines.value(3).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return t;
}

/// The backup module's settings naming the medium, as a technician sets them.
void pointModuleAt(const Road& road, const QString& medium)
{
    QFile f(road.path(QStringLiteral("Modulos/Backup.ini")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << f.fileName().toStdString();
    QByteArrayList lines = f.readAll().split('\n');
    f.close();
    int set = 0;
    for (QByteArray& line : lines)
        if (line.trimmed().toUpper().startsWith("MIDIA=")) {
            line = "MIDIA=" + QFile::encodeName(medium) + "\r";
            ++set;
        }
    ASSERT_EQ(set, 1) << "MIDIA in " << f.fileName().toStdString();
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(lines.join('\n')) > 0);
}

/// Before the backup: an empty disk plugged in.
void plugInEmptyMedium(Road& road)
{
    const QString medium = mediumDir(road);
    QDir(medium).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(medium)) << medium.toStdString();
    pointModuleAt(road, medium);
}

/// Before the restore: the disk of the backup plugged in again.
void plugInBackupMedium(Road& road)
{
    ASSERT_TRUE(QFileInfo::exists(QDir(mediumDir(road)).filePath(QStringLiteral("SHA256SUMS"))))
        << "no backup on " << mediumDir(road).toStdString();
    pointModuleAt(road, mediumDir(road));
}

void afterBackup(Road& road)
{
    const QString patient =
        road.scalar(QStringLiteral("SELECT CODIGO FROM PACIENTES WHERE NOME = '%1'").arg(kPatient));
    ASSERT_FALSE(patient.isEmpty()) << "no patient " << kPatient.toStdString();
    ASSERT_NE(road.scalar("SELECT COUNT(*) FROM EXAMES"), "0") << "nothing to back up";

    // Every item carries the medium's label.
    EXPECT_EQ(road.scalar("SELECT COUNT(*) FROM EXAMES WHERE BACKUP IS NULL OR BACKUP = ''"), "0");
    EXPECT_EQ(road.scalar("SELECT COUNT(*) FROM LAUDOS WHERE BACKUP IS NULL OR BACKUP = ''"), "0");
    EXPECT_EQ(road.scalar("SELECT COUNT(DISTINCT BACKUP) FROM EXAMES"), "1");

    // The medium: each exam and report file with the workstation's bytes, the database, the
    // state file and the list the restore verifies against.
    const QDir medium(mediumDir(road));
    const QMap<QString, QString> here = workstationFiles(road);
    ASSERT_FALSE(here.isEmpty());
    for (auto it = here.begin(); it != here.end(); ++it)
        EXPECT_EQ(rows::sha256(medium.filePath(it.key())).toStdString(), it.value().toStdString())
            << "on the medium: " << it.key().toStdString();
    for (const QString& exam : road.query(QStringLiteral("SELECT CODPACIENTE || '/' || CODIGO FROM EXAMES")))
        for (const char* suffix : {"a.txt", "d.txt", "m.txt"})
            EXPECT_TRUE(
                QFileInfo::exists(medium.filePath(QStringLiteral("Exames/") + exam + QLatin1String(suffix))))
                << exam.toStdString() << suffix;
    for (const QString& report :
         road.query(QStringLiteral("SELECT CODPACIENTE || '/' || CODIGO FROM LAUDOS")))
        EXPECT_TRUE(
            QFileInfo::exists(medium.filePath(QStringLiteral("Laudos/") + report + QStringLiteral("l.txt"))))
            << report.toStdString();
    EXPECT_GT(QFileInfo(medium.filePath(QStringLiteral("Banco de Dados/DATABASE.GDB"))).size(), 0);
    EXPECT_TRUE(QFileInfo::exists(medium.filePath(QStringLiteral("SHA256SUMS"))));
    EXPECT_TRUE(QFileInfo::exists(medium.filePath(QStringLiteral("BackUp.ini"))));

    // The exam to delete: the one the report was written on (the right eye's), else the
    // patient's first.
    QString exam =
        road.scalar(QStringLiteral("SELECT FIRST 1 MEDIDAOD FROM LAUDOS WHERE CODPACIENTE = %1 AND "
                                   "MEDIDAOD > 0 ORDER BY CODIGO")
                        .arg(patient));
    if (exam.isEmpty())
        exam =
            road.scalar(QStringLiteral("SELECT MIN(CODIGO) FROM EXAMES WHERE CODPACIENTE = %1").arg(patient));
    ASSERT_FALSE(exam.isEmpty());
    const QStringList reports = road.query(
        QStringLiteral("SELECT CODIGO FROM LAUDOS WHERE MEDIDAOD = %1 OR MEDIDAOS = %1 ORDER BY CODIGO")
            .arg(exam));
    // The report of the road (stage 50) is on this exam, and the exam has its images.
    EXPECT_FALSE(reports.isEmpty()) << "exam " << exam.toStdString() << " has no report";
    EXPECT_EQ(road.scalar(QStringLiteral("SELECT COUNT(*) FROM ARQUIVOS WHERE CODIGO_EXAMES = %1 AND "
                                         "OCTET_LENGTH(IMAGEM_CENTRAL) > 0")
                              .arg(exam)),
              "1")
        << "exam " << exam.toStdString() << " has no image";

    ASSERT_TRUE(writeText(scratchFile(road, QStringLiteral("exame-do-backup.txt")),
                          QStringLiteral("%1\n%2\n%3\n%4\n")
                              .arg(exam)
                              .arg(reports.size())
                              .arg(patient, reports.join(QLatin1Char(' ')))));
    ASSERT_TRUE(writeText(scratchFile(road, QStringLiteral("backup-linhas.txt")),
                          rows::clinical(road).join(QLatin1Char('\n'))));
    ASSERT_TRUE(writeText(scratchFile(road, QStringLiteral("backup-arquivos.txt")), joinFiles(here)));
}

void afterDelete(Road& road)
{
    const Target t = readTarget(road);
    ASSERT_FALSE(t.exam.isEmpty()) << "the backup's check named no exam";
    for (const QString& sql :
         {QStringLiteral("SELECT COUNT(*) FROM EXAMES WHERE CODIGO = %1"),
          QStringLiteral("SELECT COUNT(*) FROM ARQUIVOS WHERE CODIGO_EXAMES = %1"),
          QStringLiteral("SELECT COUNT(*) FROM EXAMESORTO WHERE CODEXAME = %1"),
          QStringLiteral("SELECT COUNT(*) FROM LAUDOS WHERE MEDIDAOD = %1 OR MEDIDAOS = %1")})
        EXPECT_EQ(road.scalar(sql.arg(t.exam)), "0") << sql.arg(t.exam).toStdString();
    for (const QString& report : t.reports)
        EXPECT_EQ(road.scalar(QStringLiteral("SELECT COUNT(*) FROM LAUDOS WHERE CODIGO = %1").arg(report)),
                  "0");

    // Its files are gone, every other file is as it was.
    QMap<QString, QString> expected;
    for (const QString& line :
         readText(scratchFile(road, QStringLiteral("backup-arquivos.txt"))).split(QLatin1Char('\n')))
        if (!line.isEmpty())
            expected.insert(line.section(QLatin1Char('\t'), 0, 0), line.section(QLatin1Char('\t'), 1));
    QStringList gone;
    for (const char* suffix : {"a.txt", "d.txt", "m.txt"})
        gone << QStringLiteral("Exames/%1/%2%3").arg(t.patient, t.exam, QLatin1String(suffix));
    for (const QString& report : t.reports)
        gone << QStringLiteral("Laudos/%1/%2l.txt").arg(t.patient, report);
    for (const QString& file : gone) {
        EXPECT_TRUE(expected.contains(file)) << "not there before the deletion: " << file.toStdString();
        expected.remove(file);
        EXPECT_FALSE(QFileInfo::exists(road.path(QStringLiteral("Dados/") + file))) << file.toStdString();
    }
    EXPECT_EQ(joinFiles(workstationFiles(road)).toStdString(), joinFiles(expected).toStdString());

    // The patient's count follows; the other exams keep their rows.
    const QString left =
        road.scalar(QStringLiteral("SELECT COUNT(*) FROM EXAMES WHERE CODPACIENTE = %1").arg(t.patient));
    EXPECT_EQ(
        road.scalar(QStringLiteral("SELECT TOTALEXAMES FROM PACIENTES WHERE CODIGO = %1").arg(t.patient)),
        left);
    QStringList before;
    for (const QString& row :
         readText(scratchFile(road, QStringLiteral("backup-linhas.txt"))).split(QLatin1Char('\n')))
        if (row.startsWith(QStringLiteral("EXAMES\t")) && row.section(QLatin1Char('\t'), 1, 1) != t.exam)
            before << row;
    QStringList now;
    for (const QString& row : rows::clinical(road))
        if (row.startsWith(QStringLiteral("EXAMES\t")))
            now << row;
    EXPECT_EQ(now.join(QLatin1Char('\n')).toStdString(), before.join(QLatin1Char('\n')).toStdString());
}

void afterRestore(Road& road)
{
    const Target t = readTarget(road);
    ASSERT_FALSE(t.exam.isEmpty());
    EXPECT_EQ(road.scalar(QStringLiteral("SELECT COUNT(*) FROM EXAMES WHERE CODIGO = %1").arg(t.exam)), "1");
    EXPECT_EQ(
        road.scalar(QStringLiteral("SELECT COUNT(*) FROM ARQUIVOS WHERE CODIGO_EXAMES = %1").arg(t.exam)),
        "1");
    for (const QString& report : t.reports)
        EXPECT_EQ(road.scalar(QStringLiteral("SELECT COUNT(*) FROM LAUDOS WHERE CODIGO = %1").arg(report)),
                  "1");
    // Row for row (the images by length and hash) and byte for byte what the backup saw.
    EXPECT_EQ(rows::clinical(road).join(QLatin1Char('\n')).toStdString(),
              readText(scratchFile(road, QStringLiteral("backup-linhas.txt"))).toStdString());
    EXPECT_EQ(joinFiles(workstationFiles(road)).toStdString(),
              readText(scratchFile(road, QStringLiteral("backup-arquivos.txt"))).toStdString());
}

} // namespace
LUMETRA_ROAD_STAGE_PREPARED(70, "backup", plugInEmptyMedium, afterBackup);
LUMETRA_ROAD_STAGE(71, "delete", afterDelete);
LUMETRA_ROAD_STAGE_PREPARED(72, "restore", plugInBackupMedium, afterRestore);
} // namespace lumetra::road
