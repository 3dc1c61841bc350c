// After the maps: every map window was seen drawn (pictures of many colours), and looking wrote
// nothing: the database holds what it held before the stage (the step kept a copy), and the
// settings file is as it was except what the browser remembers on closing (the doctor entry
// and the patient).
#include "Road.h"

#include "ScreenGrab.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <gtest/gtest.h>

namespace lumetra::road {
namespace {

// What a look at maps could touch: every table's rows, the generators, and the columns of the
// exams and reports that a display might be tempted to write.
const char* const kFingerprint[] = {
    "SELECT COUNT(*) FROM PACIENTES",
    "SELECT COUNT(*) FROM MEDICOS",
    "SELECT COUNT(*) FROM EXAMES",
    "SELECT COUNT(*) FROM EXAMESORTO",
    "SELECT COUNT(*) FROM ARQUIVOS",
    "SELECT COUNT(*) FROM LAUDOS",
    "SELECT COUNT(*) FROM LAUDOSTEXTO",
    "SELECT GEN_ID(Codigo_Exames, 0), GEN_ID(Codigo_Laudos, 0), GEN_ID(Codigo_Pacientes, 0), "
    "GEN_ID(Codigo_Medicos, 0) FROM RDB$DATABASE",
    "SELECT CODIGO, CODPACIENTE, OLHO, TIPOEXAME, CODRESP, INDCONF, NUMANEL, TIPOCONE, BACKUP, DIAG, "
    "OBSERVACAO "
    "FROM EXAMES ORDER BY CODIGO",
};

QStringList fingerprint(const Road& road)
{
    QStringList rows;
    for (const char* sql : kFingerprint)
        rows << QString::fromLatin1(sql) + QStringLiteral(" => ") +
                    road.query(QString::fromLatin1(sql)).join(u'|');
    return rows;
}

/// The settings file's lines, without those the browser writes on closing.
QStringList settingsLines(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {QStringLiteral("(sem arquivo %1)").arg(path)};
    QStringList lines;
    for (QByteArray line : f.readAll().split('\n')) {
        line = line.trimmed();
        if (line.startsWith("MEDICOATIVO=") || line.startsWith("PACIENTEATIVO="))
            continue;
        lines << QString::fromLatin1(line);
    }
    return lines;
}

QString shotNamed(const Road& road, const QString& name)
{
    for (const QString& file : road.stageShots())
        if (file.endsWith(QLatin1Char('-') + name + QStringLiteral(".png")))
            return file;
    return {};
}

void afterMaps(Road& road)
{
    // Pictures of maps: a colour scale has many colours, a window of controls a handful.
    for (const char* name : {"mapa-axial", "mapa-tangencial", "mapa-refrativo", "mapa-elevacao", "minimapa",
                             "duplo", "diferencial", "exemplo-axial"}) {
        const QString file = shotNamed(road, QString::fromLatin1(name));
        ASSERT_FALSE(file.isEmpty()) << "no screenshot " << name;
        const int colours = test::distinctColours(QImage(file));
        EXPECT_GE(colours, 40) << name << " shows no map: " << colours << " colours in "
                               << file.toStdString();
    }

    const QString before = QDir(road.scratch).filePath(QStringLiteral("antes-mapas"));
    ASSERT_TRUE(QFile::exists(before + QStringLiteral("/BancoDados/DATABASE.GDB")))
        << "the step kept no copy of the database";
    Road then = road;
    then.workstation = before;
    const QStringList was = fingerprint(then);
    const QStringList now = fingerprint(road);
    EXPECT_EQ(now.join(u'\n').toStdString(), was.join(u'\n').toStdString())
        << "looking at maps wrote to the database";

    // The device record went back after every map: the settings say what they said.
    EXPECT_EQ(settingsLines(road.path("VK1200.ini")).join(u'\n').toStdString(),
              settingsLines(before + QStringLiteral("/VK1200-antes.ini")).join(u'\n').toStdString())
        << "looking at maps changed the settings";
    // The copy is kept for a look when something differs; the later stages need none of it.
    if (!::testing::Test::HasFailure())
        QDir(before).removeRecursively();
}

} // namespace
LUMETRA_ROAD_STAGE(40, "maps", afterMaps);
} // namespace lumetra::road
