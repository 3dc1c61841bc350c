// lumetra-cli search, run as the staged program on a provisioned workstation: the search
// panel's query for each mode, as JSON.
#include "ClinicFixture.h"
#include "SettingsFixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

using namespace lumetra;
using namespace lumetra::test;

namespace {

struct CliRun
{
    // Stays at -1 when the program did not start or finish, which keeps such a run apart from the
    // exit codes 0 and 2 expected below.
    int status = -1;
    QByteArray out, err;
};

CliRun cli(const QStringList& arguments)
{
    QProcess p;
    p.start(QStringLiteral(LUMETRA_STAGE_DIR "/lumetra-cli"), arguments);
    CliRun r;
    // Waits up to 60 seconds. A program that cannot be started also ends here, with empty output.
    if (!p.waitForFinished(60000))
        return r;
    r.status = p.exitCode();
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

} // namespace

TEST(BrowserCli, SearchModesAsJson)
{
    QTemporaryDir workstation;
    const QString ini = workstation.filePath(QStringLiteral("VK1200.ini"));
    ASSERT_TRUE(writeBytes(ini, provisionedSettings(workstation.path())));
    // The program is given just the settings file, so the database has to be created at the place
    // those settings lead to.
    const QString dbDir = workstation.filePath(QStringLiteral("BancoDados"));
    QDir().mkpath(dbDir);
    const QString dbPath = dbDir + QStringLiteral("/DATABASE.GDB");
    createClinicalDatabase(dbPath);
    int ana = 0, maria = 0, twin = 0, santos = 0, exam = 0;
    {
        // The block closes the connection and destroys the data module before the command line
        // program, a separate process, opens the same database.
        TDMPrincipal dm;
        ASSERT_TRUE(dm.PSetDataBaseName(dbPath));
        MedicoDados m;
        m.Nome = QStringLiteral("Dra. Ana");
        ana = TDMedicos(dm).InsertMedicos(m);
        PacienteDados p;
        p.Nome = QStringLiteral("Maria Silva");
        p.Rg = QStringLiteral("123");
        maria = TDPacientes(dm).InsertPacientes(p, QDate(2024, 1, 1), 0);
        // Same name and same document number as the first patient, so the two differ by code
        // alone. The one exam belongs to this patient, which is what lets the later searches tell
        // them apart.
        twin = TDPacientes(dm).InsertPacientes(p, QDate(2024, 1, 1), 0);
        // Just the name changes; the number "123" stays in `p`. The check of the first row's "rg"
        // therefore holds whichever patient comes first.
        p.Nome = QStringLiteral("Maria Silva Santos");
        santos = TDPacientes(dm).InsertPacientes(p, QDate(2024, 1, 1), 0);
        exam = TDExames(dm).InsertExames(twin, ana, QDate(2024, 2, 1), QTime(9, 0, 0), QStringLiteral("OD"),
                                         90, QStringLiteral("T"), QString(), QStringLiteral("ceratocone"),
                                         QString(), 32, QStringLiteral("4"));
        dm.PDesconectionDataBase();
    }

    CliRun r = cli({QStringLiteral("search"), QStringLiteral("--mode"), QStringLiteral("0"),
                    QStringLiteral("--text"), QStringLiteral("maria silva"), QStringLiteral("--ini"), ini});
    // The program's error output is added to the failure, since the status alone would not say
    // what went wrong.
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    QJsonArray rows = QJsonDocument::fromJson(r.out).array();
    // Typed in lower case, the text still finds both patients called Maria Silva and also the
    // longer "Maria Silva Santos".
    ASSERT_EQ(rows.size(), 3);
    QList<int> codes;
    for (const QJsonValue& row : rows)
        codes << row.toObject().value(QStringLiteral("code")).toInt();
    // Equal names have no order the test could rely on, so the codes are sorted. The expected list
    // is in order of insertion, with rising codes.
    std::sort(codes.begin(), codes.end());
    EXPECT_EQ(codes, (QList<int>{maria, twin, santos}));
    EXPECT_EQ(rows.first().toObject().value(QStringLiteral("rg")).toString(), QStringLiteral("123"));

    r = cli({QStringLiteral("search"), QStringLiteral("--mode"), QStringLiteral("0"),
             QStringLiteral("--text"), QStringLiteral("maria"), QStringLiteral("--doctor"),
             QString::number(ana), QStringLiteral("--ini"), ini});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    rows = QJsonDocument::fromJson(r.out).array();
    // "maria" fits all three patients, but only one has an exam by this doctor, so the filter
    // leaves that one.
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first().toObject().value(QStringLiteral("code")).toInt(), twin);

    r = cli({QStringLiteral("search"), QStringLiteral("--mode"), QStringLiteral("5"),
             QStringLiteral("--text"), QStringLiteral("CERATO"), QStringLiteral("--ini"), ini});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    rows = QJsonDocument::fromJson(r.out).array();
    // "CERATO" finds the diagnosis "ceratocone" by its beginning and regardless of case. The row
    // carries the exam's code together with the patient's name.
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first().toObject().value(QStringLiteral("exam")).toInt(), exam);
    EXPECT_EQ(rows.first().toObject().value(QStringLiteral("name")).toString(),
              QStringLiteral("Maria Silva"));

    // Typed "1%" is a code pattern, not a number that fails to convert.
    r = cli({QStringLiteral("search"), QStringLiteral("--mode"), QStringLiteral("4"),
             QStringLiteral("--text"), QStringLiteral("1%"), QStringLiteral("--ini"), ini});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    // In so small a database just one code begins with 1, so the pattern gives a single row.
    EXPECT_EQ(QJsonDocument::fromJson(r.out).array().size(), 1);

    // Usage errors.
    EXPECT_EQ(cli({QStringLiteral("search"), QStringLiteral("--mode"), QStringLiteral("7"),
                   QStringLiteral("--text"), QStringLiteral("x"), QStringLiteral("--ini"), ini})
                  .status,
              2);
    // Mode 3 is accepted as such, but the search text is missing. Status 2 also shows that the
    // program ended by itself, as cli() would report -1 otherwise.
    EXPECT_EQ(cli({QStringLiteral("search"), QStringLiteral("--mode"), QStringLiteral("3"),
                   QStringLiteral("--ini"), ini})
                  .status,
              2);
    // 999 is a well-formed number, but no doctor has that code. It is refused as a usage error
    // instead of giving an empty list, which would look like a search without matches.
    EXPECT_EQ(cli({QStringLiteral("search"), QStringLiteral("--mode"), QStringLiteral("0"),
                   QStringLiteral("--text"), QStringLiteral("x"), QStringLiteral("--doctor"),
                   QStringLiteral("999"), QStringLiteral("--ini"), ini})
                  .status,
              2);
}
