// The versioned schema: databases made by the base script and by the script as it stood before
// the inserts returned their codes, upgraded on open and then used exactly like a new one with
// nothing stored before changed; a newer database refused naming both versions; a failing step
// putting the safety copy back; on the server, another attachment refusing the upgrade.

#include "BuildInfo.h"
#include "DbTestSupport.h"
#include "SchemaUpgrade.h"
#include "SqlScript.h"
#include "UDArquivos.h"
#include "UDExames.h"
#include "UDLaudos.h"
#include "UDMedicos.h"
#include "UDPacientes.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QUuid>

using namespace lumetra;
using lumetra::test::Backend;

namespace {

QString fixture(const char* name)
{
    QFile f(QStringLiteral(LUMETRA_SOURCE_DIR "/tests/data/schema/") + QLatin1String(name));
    if (!f.open(QIODevice::ReadOnly))
        ADD_FAILURE() << "fixture missing: " << name;
    return QString::fromUtf8(f.readAll());
}

struct OldSchema
{
    const char* label;
    QString schema;
    QString phrases;
    int version;
};

QList<OldSchema> oldSchemas()
{
    return {{"base", schemaScript(), phraseLibraryScript(), 1},
            {"before-codes", fixture("lumetra-15a56f3.sql"), fixture("laudostexto-15a56f3.sql"), 0}};
}

/// A database in one of the places a test may use: a temporary directory, or the loopback server.
struct Place
{
    Backend backend;
    QTemporaryDir dir;
    QString name;
    fb::AttachParams login;

    explicit Place(Backend b) : backend(b)
    {
        if (b == Backend::Embedded) {
            name = dir.filePath(QStringLiteral("DATABASE.GDB"));
        } else {
            const auto info = test::serverInfo();
            name = info.base + QStringLiteral("/u") + QUuid::createUuid().toString(QUuid::Id128) +
                   QStringLiteral(".fdb");
            login.password = info.password;
        }
    }
    ~Place()
    {
        if (backend == Backend::Server) {
            try {
                fb::Connection c;
                c.attach(name, login);
                c.drop();
            } catch (const fb::DbError&) {
            }
        }
    }
    ConnectionSettings settings() const
    {
        ConnectionSettings s;
        if (backend == Backend::Server) {
            s.serverName = name;
            s.password1 = login.password;
        }
        return s;
    }
    /// The data module as the program opens it (PSetDataBaseName upgrades on the way).
    std::unique_ptr<TDMPrincipal> open() const
    {
        auto dm = std::make_unique<TDMPrincipal>();
        dm->setConnectionSettings(settings());
        dm->PSetDataBaseName(backend == Backend::Embedded ? name
                                                          : dir.filePath(QStringLiteral("DATABASE.GDB")));
        return dm;
    }
};

void exec(fb::Connection& c, const QString& sql)
{
    fb::Transaction tr(c);
    tr.start();
    fb::executeImmediate(tr, sql);
    tr.commit();
}

/// Made the way the old program made it, with a day's records in it.
void makeOldDatabase(const Place& place, const OldSchema& old)
{
    fb::Connection c;
    fb::CreateParams params;
    params.password = place.login.password;
    c.create(place.name, params);
    fb::runSqlScript(c, old.schema);
    fb::runSqlScript(c, old.phrases);
    for (const char* sql : {
             "INSERT INTO MEDICOS (CODIGO, NOME, CRM) VALUES (GEN_ID(Codigo_Medicos, 1), 'Dra. Íris Prado', "
             "'12345')",
             "INSERT INTO PACIENTES (CODIGO, NOME, DTCADASTRO, TOTALEXAMES, ULTIMOEXAME) VALUES "
             "(GEN_ID(Codigo_Pacientes, 1), 'João Ávila', DATE '2024-05-06', 2, 'OS - 06/05/2024 10:11:12')",
             "INSERT INTO EXAMES (CODIGO, CODPACIENTE, CODRESP, DATA, HORA, OLHO, TIPOEXAME, BACKUP, DIAG, "
             "INDCONF, "
             "NUMANEL, TIPOCONE) VALUES (GEN_ID(Codigo_Exames, 1), 1, 1, DATE '2024-05-06', TIME '10:11:12', "
             "'OD', "
             "'T', 'ZIP0001', 'ceratocone incipiente', 0.93, 32, '2')",
             "INSERT INTO EXAMES (CODIGO, CODPACIENTE, CODRESP, DATA, HORA, OLHO, TIPOEXAME, INDCONF, "
             "NUMANEL, "
             "TIPOCONE) VALUES (GEN_ID(Codigo_Exames, 1), 1, 1, DATE '2024-05-06', TIME '10:11:12', 'OS', "
             "'O', 0.88, "
             "32, '2')",
             "INSERT INTO EXAMESORTO (CODEXAME, SAG, DIV, EXC, RAIO) VALUES (2, 1.25, 0.5, 0.75, 7.8)",
             "INSERT INTO ARQUIVOS (CODIGO_EXAMES, IMAGEM_CENTRAL, IMAGEM_LATERAL) VALUES (1, x'FFD8FFE000', "
             "NULL)",
             "INSERT INTO LAUDOS (CODIGO, CODPACIENTE, MEDIDAOD, MEDIDAOS, BACKUP, DATA, HORA) VALUES "
             "(GEN_ID(Codigo_Laudos, 1), 1, 1, 2, '', DATE '2024-05-07', TIME '08:00:00')",
             "UPDATE LAUDOSTEXTO SET TEXTO = 'frase editada na clínica' WHERE CODIGO = 18",
         })
        exec(c, QString::fromUtf8(sql));
    c.detach();
}

QList<fb::Row> query(fb::Connection& c, const QString& sql)
{
    return fb::queryRows(c, sql);
}

QString text(const QVariant& v)
{
    if (v.isNull())
        return QStringLiteral("<null>");
    if (v.typeId() == QMetaType::QByteArray)
        return QString::fromLatin1(v.toByteArray().toHex());
    return v.toString();
}

const QStringList kTables = {QStringLiteral("MEDICOS"),    QStringLiteral("PACIENTES"),
                             QStringLiteral("EXAMES"),     QStringLiteral("EXAMESORTO"),
                             QStringLiteral("ARQUIVOS"),   QStringLiteral("LAUDOS"),
                             QStringLiteral("LAUDOSTEXTO")};

/// Every row of the clinical tables over the columns they had before, and the generators.
QMap<QString, QStringList> contents(fb::Connection& c, const QMap<QString, QStringList>& columns)
{
    QMap<QString, QStringList> out;
    for (const QString& table : kTables) {
        for (const fb::Row& row :
             query(c, QStringLiteral("SELECT %1 FROM %2 ORDER BY 1").arg(columns[table].join(u','), table))) {
            QStringList cells;
            for (const QVariant& v : row)
                cells << text(v);
            out[table] << cells.join(u'|');
        }
    }
    for (const char* g : {"Codigo_Medicos", "Codigo_Pacientes", "Codigo_Exames", "Codigo_Laudos"})
        out[QStringLiteral("GEN")] << text(
            query(c, QStringLiteral("SELECT GEN_ID(%1, 0) FROM RDB$DATABASE").arg(QLatin1String(g)))
                .value(0)
                .value(0));
    return out;
}

QMap<QString, QStringList> columnsOf(fb::Connection& c)
{
    QMap<QString, QStringList> out;
    for (const QString& table : kTables)
        for (const fb::Row& row :
             query(c, QStringLiteral("SELECT TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS WHERE "
                                     "RDB$RELATION_NAME = '%1' ORDER BY RDB$FIELD_POSITION")
                          .arg(table)))
            out[table] << row.value(0).toString();
    return out;
}

/// Tables' columns with their types, procedures' parameters and bodies: what callers rely on.
QStringList shape(fb::Connection& c)
{
    QStringList out;
    for (const fb::Row& row :
         query(c, QStringLiteral(
                      "SELECT TRIM(rf.RDB$RELATION_NAME) || '.' || TRIM(rf.RDB$FIELD_NAME) || ' ' || "
                      "f.RDB$FIELD_TYPE "
                      "|| '/' || COALESCE(f.RDB$CHARACTER_LENGTH, f.RDB$FIELD_LENGTH) || '/' || "
                      "COALESCE(rf.RDB$NULL_FLAG, 0) FROM RDB$RELATION_FIELDS rf JOIN RDB$FIELDS f ON "
                      "f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE JOIN RDB$RELATIONS r ON r.RDB$RELATION_NAME = "
                      "rf.RDB$RELATION_NAME WHERE COALESCE(r.RDB$SYSTEM_FLAG, 0) = 0")))
        out << row.value(0).toString();
    for (const fb::Row& row :
         query(c, QStringLiteral("SELECT TRIM(RDB$PROCEDURE_NAME) || ':' || TRIM(RDB$PARAMETER_NAME) || "
                                 "' ' || RDB$PARAMETER_TYPE || '/' || RDB$PARAMETER_NUMBER FROM "
                                 "RDB$PROCEDURE_PARAMETERS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0")))
        out << row.value(0).toString();
    for (const fb::Row& row :
         query(c, QStringLiteral("SELECT TRIM(RDB$PROCEDURE_NAME), RDB$PROCEDURE_SOURCE FROM "
                                 "RDB$PROCEDURES WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0")))
        out << row.value(0).toString() + u' ' + text(row.value(1)).simplified();
    out.sort();
    return out;
}

QStringList recordedSteps(fb::Connection& c)
{
    QStringList out;
    for (const fb::Row& row : query(
             c, QStringLiteral("SELECT VERSAO, TRIM(DESCRICAO), TRIM(PROGRAMA) FROM VERSAOBANCO ORDER BY 1")))
        out << row.value(0).toString() + u' ' + row.value(1).toString() + u' ' + row.value(2).toString();
    return out;
}

bool skipWithoutServer(Backend backend)
{
    return backend == Backend::Server && test::serverInfo().base.isEmpty();
}

/// A step that makes a table, then fails in its data part: the table is committed by then.
SchemaStep failingStep()
{
    return parseSchemaStep(
        programSchemaVersion() + 1,
        QStringLiteral("%1_etapa_que_falha").arg(programSchemaVersion() + 1, 4, 10, QLatin1Char('0')),
        QStringLiteral("CREATE TABLE ETAPA_DE_TESTE (X INTEGER);\n-- DADOS\n"
                       "INSERT INTO ETAPA_DE_TESTE (X) VALUES (1);\n"
                       "INSERT INTO TABELA_QUE_NAO_EXISTE (X) VALUES (1);\n"));
}

} // namespace

class SchemaUpgradeTest : public ::testing::TestWithParam<Backend>
{
protected:
    void SetUp() override
    {
        if (skipWithoutServer(GetParam())) {
            const auto info = test::serverInfo();
            LUMETRA_REQUIRE_SERVER(info);
        }
    }
    void TearDown() override { clearSchemaStepsForTesting(); }
};

// The base is what every database made before the versioned schema holds: it never changes, and
// whatever the schema gains is a step (a changed base would make new and upgraded databases differ).
TEST(SchemaSteps, TheBaseScriptsAreFrozen)
{
    const struct
    {
        QString text;
        const char* sha256;
    } base[] = {{schemaScript(), "91124cad74dfc978f709aa3e9cd537a22439cea5a78bd939f82aa75cc199f0eb"},
                {phraseLibraryScript(), "ce70d6a707742830dc42d5b14ab8778c4539a4f3f6d064c672c34816fd975094"}};
    for (const auto& b : base)
        EXPECT_EQ(QCryptographicHash::hash(b.text.toUtf8(), QCryptographicHash::Sha256).toHex().toStdString(),
                  b.sha256)
            << "add a step in data/sql/upgrade/ instead of changing the base script";
}

TEST(SchemaSteps, AreNumberedInOrderAndSplitAtTheirDataLine)
{
    const QList<SchemaStep> steps = schemaSteps();
    ASSERT_GE(steps.size(), 3);
    int last = 0;
    for (const SchemaStep& step : steps) {
        EXPECT_GT(step.version, last) << step.name.toStdString();
        EXPECT_TRUE(step.name.startsWith(QStringLiteral("%1_").arg(step.version, 4, 10, QLatin1Char('0'))))
            << step.name.toStdString();
        EXPECT_FALSE(step.metadata.contains(QStringLiteral("-- DADOS"))) << step.name.toStdString();
        last = step.version;
    }
    EXPECT_EQ(programSchemaVersion(), last);
    const SchemaStep split =
        parseSchemaStep(9, QStringLiteral("0009_x"), QStringLiteral("ALTER A;\n-- DADOS\nUPDATE B;\n"));
    EXPECT_EQ(split.metadata.trimmed(), QStringLiteral("ALTER A;"));
    EXPECT_EQ(split.data.trimmed(), QStringLiteral("UPDATE B;"));
    EXPECT_TRUE(parseSchemaStep(9, QStringLiteral("0009_x"), QStringLiteral("ALTER A;")).data.isEmpty());
}

// An old database is upgraded on open; then the record access works as on a new database, the
// schema is the new database's, and every row and generator stored before is as it was.
TEST_P(SchemaUpgradeTest, AnOldDatabaseIsUpgradedAndThenWorksLikeANewOne)
{
    test::TestDatabase fresh(GetParam());
    fb::Connection freshConnection;
    freshConnection.attach(fresh.name(), fb::AttachParams{QStringLiteral("SYSDBA"), fresh.password()});
    const QStringList newShape = shape(freshConnection);
    EXPECT_EQ(schemaVersion(freshConnection), programSchemaVersion());
    freshConnection.detach();

    for (const OldSchema& old : oldSchemas()) {
        SCOPED_TRACE(old.label);
        Place place(GetParam());
        makeOldDatabase(place, old);
        QMap<QString, QStringList> columns;
        QMap<QString, QStringList> before;
        {
            fb::Connection c;
            c.attach(place.name, place.login);
            EXPECT_EQ(schemaVersion(c), old.version);
            EXPECT_TRUE(databaseIdentity(c).isEmpty());
            columns = columnsOf(c);
            before = contents(c, columns);
        }

        auto dm = place.open();
        ASSERT_TRUE(dm->isConnected()) << dm->openFailure().toStdString();
        EXPECT_EQ(schemaVersion(*dm), programSchemaVersion());
        const QString identity = databaseIdentity(*dm);
        EXPECT_FALSE(QUuid::fromString(identity).isNull()) << identity.toStdString();
        EXPECT_EQ(shape(dm->IBDatabase), newShape);
        const QStringList steps = recordedSteps(dm->IBDatabase);
        ASSERT_FALSE(steps.isEmpty());
        EXPECT_TRUE(steps.first().startsWith(old.version == 0 ? QStringLiteral("1 0001_")
                                                              : QStringLiteral("2 0002_")))
            << steps.join(u';').toStdString();
        EXPECT_TRUE(steps.last().endsWith(programVersionText())) << steps.last().toStdString();

        // Nothing stored before changed; only the phrases the old library lacked were added.
        const QMap<QString, QStringList> after = contents(dm->IBDatabase, columns);
        for (const QString& table : before.keys()) {
            if (table == QLatin1String("LAUDOSTEXTO")) {
                for (const QString& row : before[table])
                    EXPECT_TRUE(after[table].contains(row)) << row.toStdString();
            } else {
                EXPECT_EQ(after[table], before[table]) << table.toStdString();
            }
        }
        for (const int code : {96, 97, 98, 99})
            EXPECT_EQ(
                dm->selectValue(QStringLiteral("SELECT COUNT(*) AS N FROM LAUDOSTEXTO WHERE CODIGO = :c"),
                                {{QStringLiteral("c"), code}}, QStringLiteral("N"))
                    .toInt(),
                1)
                << code;
        EXPECT_TRUE(dm->selectValue(QStringLiteral("SELECT ESTACAO FROM EXAMES WHERE CODIGO = 1"), {},
                                    QStringLiteral("ESTACAO"))
                        .isNull());

        // The day goes on exactly as on a new database: codes from the inserts, after the old ones.
        MedicoDados medico;
        medico.Nome = QStringLiteral("Dr. Novo");
        EXPECT_EQ(TDMedicos(*dm).InsertMedicos(medico), 2);
        PacienteDados paciente;
        paciente.Nome = QStringLiteral("Ana Nova");
        const int pac = TDPacientes(*dm).InsertPacientes(paciente, QDate(2027, 1, 3), 0);
        EXPECT_EQ(pac, 2);
        const int exam = TDExames(*dm).InsertExames(pac, 2, QDate(2027, 1, 3), QTime(9, 0, 1),
                                                    QStringLiteral("OD"), 0.9, QStringLiteral("T"), QString(),
                                                    QString(), QString(), 32, QStringLiteral("2"));
        EXPECT_EQ(exam, 3);
        TDArquivos(*dm).InsertArquivos(exam, QByteArray("\xFF\xD8", 2), QByteArray());
        EXPECT_EQ(TDLaudos(*dm).InsertLaudos(pac, exam, -1, QString(), QDate(2027, 1, 3), QTime(9, 5, 0)), 2);
        EXPECT_EQ(TDExames(*dm).CountExamesByPaciente(pac), 1);

        // Opening again finds it current: no second copy, no step run twice.
        dm.reset();
        auto again = place.open();
        ASSERT_TRUE(again->isConnected());
        EXPECT_EQ(recordedSteps(again->IBDatabase), steps);
        EXPECT_EQ(databaseIdentity(*again), identity);
        if (GetParam() == Backend::Embedded) {
            EXPECT_TRUE(QFile::exists(place.name + QStringLiteral(".versao%1.seguranca").arg(old.version)));
        }

        // A later upgrade keeps its own safety copy and lets the earlier one go.
        again.reset();
        const int next = programSchemaVersion() + 1;
        addSchemaStepForTesting(
            parseSchemaStep(next, QStringLiteral("%1_coluna_de_teste").arg(next, 4, 10, QLatin1Char('0')),
                            QStringLiteral("ALTER TABLE MEDICOS ADD TESTE INTEGER;")));
        auto later = place.open();
        ASSERT_TRUE(later->isConnected()) << later->openFailure().toStdString();
        clearSchemaStepsForTesting();
        if (GetParam() == Backend::Embedded) {
            const QStringList copies =
                QDir(place.dir.path()).entryList({QStringLiteral("DATABASE.GDB.versao*")}, QDir::Files);
            EXPECT_EQ(
                copies,
                QStringList{QStringLiteral("DATABASE.GDB.versao%1.seguranca").arg(programSchemaVersion())});
        }
    }
}

TEST_P(SchemaUpgradeTest, ANewerDatabaseIsRefusedNamingBothVersions)
{
    test::TestDatabase db(GetParam());
    const int newer = programSchemaVersion() + 5;
    {
        fb::Connection c;
        c.attach(db.name(), fb::AttachParams{QStringLiteral("SYSDBA"), db.password()});
        exec(c, QStringLiteral("INSERT INTO VERSAOBANCO (VERSAO, APLICADAEM, PROGRAMA, DESCRICAO) VALUES "
                               "(%1, CURRENT_TIMESTAMP, '9.0.0.0', 'de um programa mais novo')")
                    .arg(newer));
    }
    TDMPrincipal dm;
    dm.setConnectionSettings(db.settings());
    EXPECT_FALSE(dm.PSetDataBaseName(db.name()));
    EXPECT_FALSE(dm.isConnected());
    EXPECT_EQ(dm.openFailureDetail().fault, DbOpenFault::SchemaTooNew);
    const QString why = dm.openFailure();
    EXPECT_TRUE(why.contains(QStringLiteral("versão %1").arg(newer))) << why.toStdString();
    EXPECT_TRUE(why.contains(QStringLiteral("versão %1").arg(programSchemaVersion()))) << why.toStdString();

    fb::Connection c;
    c.attach(db.name(), fb::AttachParams{QStringLiteral("SYSDBA"), db.password()});
    EXPECT_EQ(schemaVersion(c), newer);
}

// The failing step's metadata is committed before its data fail: only the safety copy undoes it.
TEST_P(SchemaUpgradeTest, AFailingStepPutsTheSafetyCopyBackAndIsNamed)
{
    Place place(GetParam());
    makeOldDatabase(place, oldSchemas().first());
    QMap<QString, QStringList> columns;
    QMap<QString, QStringList> before;
    {
        fb::Connection c;
        c.attach(place.name, place.login);
        columns = columnsOf(c);
        before = contents(c, columns);
    }
    const SchemaStep bad = failingStep();
    addSchemaStepForTesting(bad);

    auto dm = place.open();
    EXPECT_FALSE(dm->isConnected());
    EXPECT_EQ(dm->openFailureDetail().fault, DbOpenFault::SchemaUpgradeFailed);
    const QString why = dm->openFailure();
    EXPECT_TRUE(why.contains(bad.name)) << why.toStdString();
    EXPECT_TRUE(why.contains(QStringLiteral("reposta como estava"))) << why.toStdString();
    EXPECT_FALSE(why.contains(QStringLiteral("TABELA_QUE_NAO_EXISTE"))) << "engine text reaches the user";

    fb::Connection c;
    c.attach(place.name, place.login);
    EXPECT_EQ(schemaVersion(c), kBaseSchemaVersion);
    for (const char* table : {"ETAPA_DE_TESTE", "VERSAOBANCO", "BANCO"})
        EXPECT_EQ(query(c, QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = '%1'")
                               .arg(QLatin1String(table)))
                      .value(0)
                      .value(0)
                      .toInt(),
                  0)
            << table;
    EXPECT_EQ(contents(c, columns), before);
}

INSTANTIATE_TEST_SUITE_P(Backends, SchemaUpgradeTest, ::testing::Values(Backend::Embedded, Backend::Server),
                         [](const auto& info) { return std::string(test::backendName(info.param)); });

// Another workstation attached to the server's database: nothing is touched, and it is named.
TEST(SchemaUpgradeServer, AnotherAttachmentRefusesTheUpgradeNamingIt)
{
    const auto info = test::serverInfo();
    LUMETRA_REQUIRE_SERVER(info);
    Place place(Backend::Server);
    makeOldDatabase(place, oldSchemas().first());
    fb::Connection other;
    other.attach(place.name, place.login);

    auto dm = place.open();
    EXPECT_FALSE(dm->isConnected());
    EXPECT_EQ(dm->openFailureDetail().fault, DbOpenFault::SchemaUpgradeRefused);
    const QString why = dm->openFailure();
    EXPECT_TRUE(why.contains(QStringLiteral("test_data_schema_upgrade"))) << why.toStdString();
    EXPECT_TRUE(why.contains(QStringLiteral("Feche o programa em"))) << why.toStdString();
    EXPECT_EQ(schemaVersion(other), kBaseSchemaVersion);

    // Once the other workstation has closed, the next start upgrades.
    other.detach();
    auto later = place.open();
    ASSERT_TRUE(later->isConnected()) << later->openFailure().toStdString();
    EXPECT_EQ(schemaVersion(*later), programSchemaVersion());
}

// The workstations' own user may not change the schema: refused, nothing touched, and told how;
// the administrator's login from ISC_USER / ISC_PASSWORD upgrades, and the workstation goes on
// as its own user.
TEST(SchemaUpgradeServer, OnlyTheAdministratorUpgrades)
{
    const auto info = test::serverInfo();
    LUMETRA_REQUIRE_SERVER(info);
    Place place(Backend::Server);
    makeOldDatabase(place, oldSchemas().first());
    const QString user =
        QStringLiteral("ESTACAO_") + QUuid::createUuid().toString(QUuid::Id128).left(8).toUpper();
    const QString password = QStringLiteral("senha-da-estacao");
    struct ClinicUser
    {
        const Place& place;
        QString name;
        ~ClinicUser()
        {
            try {
                fb::Connection admin;
                admin.attach(place.name, place.login);
                exec(admin, QStringLiteral("DROP USER %1").arg(name));
            } catch (const fb::DbError&) {
            }
        }
    } cleanup{place, user};
    {
        fb::Connection admin;
        admin.attach(place.name, place.login);
        exec(admin, QStringLiteral("CREATE USER %1 PASSWORD '%2'").arg(user, password));
        // What the data module opens; the clinic role gives the rest.
        for (const char* table : {"MEDICOS", "PACIENTES", "EXAMES", "LAUDOS", "LAUDOSTEXTO"})
            exec(admin, QStringLiteral("GRANT SELECT ON %1 TO USER %2").arg(QLatin1String(table), user));
    }
    ConnectionSettings settings;
    settings.serverName = place.name;
    settings.userName = user;
    settings.password1 = password;
    TDMPrincipal dm;
    dm.setConnectionSettings(settings);
    const QString local = place.dir.filePath(QStringLiteral("DATABASE.GDB"));
    EXPECT_FALSE(dm.PSetDataBaseName(local));
    EXPECT_EQ(dm.openFailureDetail().fault, DbOpenFault::SchemaUpgradeRefused);
    EXPECT_TRUE(dm.openFailure().contains(QStringLiteral("lumetra-cli db-upgrade")))
        << dm.openFailure().toStdString();
    {
        fb::Connection c;
        c.attach(place.name, place.login);
        EXPECT_EQ(schemaVersion(c), kBaseSchemaVersion);
    }

    qputenv("ISC_USER", "SYSDBA");
    qputenv("ISC_PASSWORD", place.login.password.toUtf8());
    const bool opened = dm.PSetDataBaseName(local);
    qunsetenv("ISC_USER");
    qunsetenv("ISC_PASSWORD");
    ASSERT_TRUE(opened) << dm.openFailure().toStdString();
    {
        fb::Connection c;
        c.attach(place.name, place.login);
        EXPECT_EQ(schemaVersion(c), programSchemaVersion());
    }
    EXPECT_EQ(
        dm.selectValue(QStringLiteral("SELECT CURRENT_USER AS U FROM RDB$DATABASE"), {}, QStringLiteral("U"))
            .toString()
            .trimmed(),
        user);
}
