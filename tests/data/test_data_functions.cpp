// The data functions the clinic's windows share: codes from the inserts themselves, units of
// work, exam times to the second, the per-patient look-ups, search patterns and the data sets'
// parameter checks, embedded and on the loopback server.

#include "DbTestSupport.h"
#include "DisplayFormat.h"
#include "SearchPattern.h"
#include "UDArquivos.h"
#include "UDExames.h"
#include "UDLaudos.h"
#include "UDMedicos.h"
#include "UDPacientes.h"
#include "UnitOfWork.h"

#include <stdexcept>

using namespace lumetra;
using lumetra::fb::DbError;
using lumetra::test::Backend;

namespace {

using lumetra::test::medico;
using lumetra::test::paciente;

} // namespace

class DataFunctionsTest : public test::BackendTest
{
protected:
    int newPatient(const QString& nome)
    {
        return TDPacientes(*dm).InsertPacientes(paciente(nome), QDate(2025, 3, 4), 0);
    }
    int newExam(int pac, int med, const QString& olho, const QDate& data, const QTime& hora)
    {
        return TDExames(*dm).InsertExames(pac, med, data, hora, olho, 91.5, QStringLiteral("T"), QString(),
                                          QString(), QString(), 32, QStringLiteral("2"));
    }
    int count(const QString& sql) { return dm->selectValue(sql, {}, QStringLiteral("COUNT")).toInt(); }
};

TEST_P(DataFunctionsTest, TwoEyesSavedInOneSecondGetTheirOwnCodes)
{
    const int med = TDMedicos(*dm).InsertMedicos(medico(QStringLiteral("Dra. Ana")));
    const int pac = newPatient(QStringLiteral("Rui"));
    EXPECT_EQ(med, 1);
    EXPECT_EQ(pac, 1);
    const QDate day(2025, 7, 1);
    const QTime second(9, 30, 15);
    const int od = newExam(pac, med, QStringLiteral("OD"), day, second);
    const int os = newExam(pac, med, QStringLiteral("OS"), day, second);
    EXPECT_NE(od, os);
    for (const auto& [code, eye] : {std::pair{od, "OD"}, std::pair{os, "OS"}})
        EXPECT_EQ(dm->selectValue(QStringLiteral("SELECT OLHO FROM EXAMES WHERE CODIGO = :c"),
                                  {{QStringLiteral("c"), code}}, QStringLiteral("OLHO"))
                      .toString(),
                  QString::fromLatin1(eye));
    const int report = TDLaudos(*dm).InsertLaudos(pac, od, os, QString(), day, second);
    EXPECT_EQ(report, 1);
    EXPECT_EQ(TDLaudos(*dm).InsertLaudos(pac, od, -1, QString(), day, second), 2);
}

// A database made before the inserts handed back their codes: the insert fails clearly and
// leaves no row, rather than filing the new record under code 0.
TEST_P(DataFunctionsTest, AnInsertWithoutItsCodeIsRefusedAndUndone)
{
    dm->beginWrite();
    fb::executeImmediate(
        dm->IBTransaction,
        QStringLiteral("CREATE OR ALTER PROCEDURE InsertLaudos (CodPaciente INTEGER, MedidaOD INTEGER, "
                       "MedidaOS INTEGER, Backup VARCHAR(10), Data DATE, Hora TIME) AS BEGIN "
                       "INSERT INTO LAUDOS (CODIGO, CODPACIENTE, MEDIDAOD, MEDIDAOS, BACKUP, DATA, HORA) "
                       "VALUES (GEN_ID(Codigo_Laudos, 1), :CodPaciente, :MedidaOD, :MedidaOS, :Backup, "
                       ":Data, :Hora); END"));
    dm->PCommitDataBase();
    const int pac = newPatient(QStringLiteral("Rui"));
    TDLaudos laudos(*dm);
    try {
        laudos.InsertLaudos(pac, -1, -1, QString(), QDate(2025, 1, 1), QTime(8, 0));
        ADD_FAILURE() << "no code, no error";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("InsertLaudos"))) << e.message().toStdString();
    }
    dm->PCommitDataBase();
    EXPECT_EQ(laudos.CountLaudos(), 0);
    EXPECT_EQ(TDPacientes(*dm).CountPacientes(), 1); // what was committed before stays
}

TEST_P(DataFunctionsTest, ExamTimesAreStoredToTheSecondAndFoundByTheirCaption)
{
    const int med = TDMedicos(*dm).InsertMedicos(medico(QStringLiteral("Dr. B")));
    const int pac = newPatient(QStringLiteral("Lia"));
    const QDate day(2025, 12, 31);
    const int code = newExam(pac, med, QStringLiteral("OS"), day, QTime(23, 59, 58, 999));
    const QVariantMap row = dm->selectRecord(
        QStringLiteral("SELECT DATA, HORA FROM EXAMES WHERE CODIGO = :c"), {{QStringLiteral("c"), code}});
    EXPECT_EQ(row.value(QStringLiteral("DATA")).toDate(), day);
    EXPECT_EQ(
        row.value(QStringLiteral("HORA")).toTime().toString(QStringLiteral("HH:mm:ss.zzz")).toStdString(),
        "23:59:58.000");

    // The list shows the caption; the browser reads it back and finds the very exam.
    const QString caption =
        display::examCaption(QStringLiteral("OS"), day, row.value(QStringLiteral("HORA")).toTime());
    EXPECT_EQ(caption, QStringLiteral("OS - 31/12/2025 23:59:58"));
    const QStringList parts = caption.split(QLatin1Char(' '));
    EXPECT_EQ(
        dm->selectValue(QStringLiteral("SELECT CODIGO FROM EXAMES WHERE CODPACIENTE = :p AND DATA = :d AND "
                                       "HORA = :h AND OLHO = :o"),
                        {{QStringLiteral("p"), pac},
                         {QStringLiteral("d"), display::parseDate(parts[2])},
                         {QStringLiteral("h"), display::parseTime(parts[3])},
                         {QStringLiteral("o"), parts[0]}},
                        QStringLiteral("CODIGO"))
            .toInt(),
        code);
}

TEST_P(DataFunctionsTest, PatientExamsCountLastAndOrder)
{
    const int med = TDMedicos(*dm).InsertMedicos(medico(QStringLiteral("Dr. C")));
    const int pac = newPatient(QStringLiteral("Ana"));
    const int other = newPatient(QStringLiteral("Ana")); // same name, other patient
    TDExames exames(*dm);
    EXPECT_EQ(exames.CountExamesByPaciente(pac), 0);
    EXPECT_EQ(exames.LastExameOfPaciente(pac).Codigo, 0);

    const int late = newExam(pac, med, QStringLiteral("OD"), QDate(2025, 2, 1), QTime(8, 0, 0));
    const int earlyOs = newExam(pac, med, QStringLiteral("OS"), QDate(2025, 1, 31), QTime(17, 0, 0));
    const int earlyOd = newExam(pac, med, QStringLiteral("OD"), QDate(2025, 1, 31), QTime(17, 0, 0));
    const int lateOs = newExam(pac, med, QStringLiteral("OS"), QDate(2025, 2, 1), QTime(8, 0, 0));
    newExam(other, med, QStringLiteral("OD"), QDate(2026, 1, 1), QTime(8, 0, 0));

    EXPECT_EQ(exames.CountExamesByPaciente(pac), 4);
    EXPECT_EQ(exames.CountExamesByPaciente(other), 1);
    const ExamStamp last = exames.LastExameOfPaciente(pac);
    EXPECT_EQ(last.Codigo, lateOs); // same second as `late`: the one saved last
    EXPECT_EQ(last.Data, QDate(2025, 2, 1));
    EXPECT_EQ(last.Hora, QTime(8, 0, 0));
    EXPECT_EQ(last.Olho, QStringLiteral("OS"));

    exames.OpenExamesDoPaciente(pac);
    QList<int> order;
    for (DataSet& q = dm->IBQueryExames; !q.eof(); q.next())
        order << q.asInteger(QStringLiteral("CODIGO"));
    EXPECT_EQ(order, (QList<int>{earlyOd, earlyOs, late, lateOs}));
}

TEST_P(DataFunctionsTest, DoctorsByNameAndReportsOfAnExam)
{
    TDMedicos medicos(*dm);
    EXPECT_TRUE(medicos.SelectMedicosOrderByNome().isEmpty());
    const int zeca = medicos.InsertMedicos(medico(QStringLiteral("Zeca")));
    const int ana = medicos.InsertMedicos(medico(QStringLiteral("Ana")));
    const int anaMaria = medicos.InsertMedicos(medico(QStringLiteral("Ana Maria")));
    const QList<CodeName> doctors = medicos.SelectMedicosOrderByNome();
    ASSERT_EQ(doctors.size(), 3);
    EXPECT_EQ(doctors[0].Codigo, ana);
    EXPECT_EQ(doctors[0].Nome, QStringLiteral("Ana"));
    EXPECT_EQ(doctors[1].Codigo, anaMaria);
    EXPECT_EQ(doctors[2].Codigo, zeca);

    const int pac = newPatient(QStringLiteral("Rui"));
    const int od = newExam(pac, ana, QStringLiteral("OD"), QDate(2025, 1, 1), QTime(8, 0, 0));
    const int os = newExam(pac, ana, QStringLiteral("OS"), QDate(2025, 1, 1), QTime(8, 0, 0));
    TDLaudos laudos(*dm);
    EXPECT_TRUE(laudos.SelectCodigosLaudosByExame(od).isEmpty());
    const int both = laudos.InsertLaudos(pac, od, os, QString(), QDate(2025, 1, 2), QTime(9, 0));
    const int odOnly = laudos.InsertLaudos(pac, od, -1, QString(), QDate(2025, 1, 2), QTime(9, 5));
    const int osOnly = laudos.InsertLaudos(pac, -1, os, QString(), QDate(2025, 1, 2), QTime(9, 10));
    EXPECT_EQ(laudos.SelectCodigosLaudosByExame(od), (QList<int>{both, odOnly}));
    EXPECT_EQ(laudos.SelectCodigosLaudosByExame(os), (QList<int>{both, osOnly}));
}

// Saving an exam spans several procedures; when any of them fails nothing of the save stays.
TEST_P(DataFunctionsTest, UnitOfWorkCommitsOnceOrLeavesNothing)
{
    const int med = TDMedicos(*dm).InsertMedicos(medico(QStringLiteral("Dr. D")));
    const int pac = newPatient(QStringLiteral("Bia"));
    TDExames exames(*dm);
    TDPacientes pacientes(*dm);
    TDArquivos arquivos(*dm);
    const auto saved = [&] {
        return std::tuple{count(QStringLiteral("SELECT COUNT(*) FROM EXAMES")),
                          count(QStringLiteral("SELECT COUNT(*) FROM EXAMESORTO")),
                          count(QStringLiteral("SELECT COUNT(*) FROM ARQUIVOS")),
                          pacientes.SelectTotalExamesByCodigo(pac)};
    };

    {
        UnitOfWork unit(*dm);
        EXPECT_TRUE(dm->inUnitOfWork());
        EXPECT_THROW(UnitOfWork{*dm}, std::logic_error);
        const int od = newExam(pac, med, QStringLiteral("OD"), QDate(2025, 3, 3), QTime(10, 0, 0));
        exames.InsertExamesOrto(od, 1, 2, 3, 4);
        arquivos.InsertArquivos(od, QByteArrayLiteral("central"), QByteArrayLiteral("lateral"));
        pacientes.UpdateExamesPacientesByCodigo(pac, QStringLiteral("OD - 03/03/2025 10:00:00"),
                                                exames.CountExamesByPaciente(pac));
        EXPECT_EQ(saved(), std::tuple(1, 1, 1, 1)); // seen inside the unit
        dm->PCommitDataBase();                      // a window's own commit waits for the unit too
        // A second row for the exam: a key violation, and the save stops here.
        EXPECT_THROW(exames.InsertExamesOrto(od, 1, 2, 3, 4), DbError);
    }
    EXPECT_FALSE(dm->inUnitOfWork());
    EXPECT_EQ(saved(), std::tuple(0, 0, 0, 0));
    EXPECT_TRUE(dm->IBExames.isOpen()); // the rollback reopened the tables
    EXPECT_TRUE(dm->IBPacientes.isOpen());

    // An exception of the caller's own rolls back too.
    try {
        UnitOfWork unit(*dm);
        newExam(pac, med, QStringLiteral("OS"), QDate(2025, 3, 3), QTime(10, 0, 0));
        throw std::runtime_error("a file could not be written");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(saved(), std::tuple(0, 0, 0, 0));

    // Nothing is visible to another workstation until the one commit.
    auto other = db->connect();
    int od = 0;
    {
        UnitOfWork unit(*dm);
        od = newExam(pac, med, QStringLiteral("OD"), QDate(2025, 3, 3), QTime(10, 0, 0));
        EXPECT_EQ(TDExames(*other).CountExames(), 0);
        exames.InsertExamesOrto(od, 1, 2, 3, 4);
        pacientes.UpdateExamesPacientesByCodigo(pac, QString(), exames.CountExamesByPaciente(pac));
        EXPECT_EQ(TDExames(*other).CountExames(), 0);
        unit.commit();
        EXPECT_FALSE(unit.isOpen());
        EXPECT_THROW(unit.commit(), std::logic_error);
    }
    EXPECT_EQ(TDExames(*other).CountExames(), 1);
    EXPECT_EQ(saved(), std::tuple(1, 1, 0, 1));
    EXPECT_EQ(TDExames(*dm).LastExameOfPaciente(pac).Codigo, od);

    // Deleting goes the same way: the rows of the exam all go, or none do.
    {
        UnitOfWork unit(*dm);
        exames.DeleteExamesOrtoByCodigoExame(od);
        exames.DeleteExamesByCodigo(od);
        EXPECT_EQ(exames.CountExamesByPaciente(pac), 0); // seen inside the unit
    }
    EXPECT_EQ(saved(), std::tuple(1, 1, 0, 1));
}

// Typed search text is data, never part of the pattern: wildcards and quotes match themselves,
// a full-width name still fits, an empty text lists everyone.
TEST_P(DataFunctionsTest, SearchPatternsMatchTheTypedTextLiterally)
{
    const QString fifty = QStringLiteral("Maria Aparecida Conceição dos Santos Oliveira Lima");
    ASSERT_EQ(fifty.size(), 50);
    const QStringList names{QStringLiteral("João"),         QStringLiteral("Joana"),
                            QStringLiteral("José D'Ávila"), QStringLiteral("Édson"),
                            QStringLiteral("Benedita"),     QStringLiteral("100% Silva"),
                            QStringLiteral("Ana_Lúcia"),    QStringLiteral("Ana Lúcia"),
                            QStringLiteral("Ivo \\ Reis"),  fifty};
    for (const QString& n : names)
        newPatient(n);

    struct Case
    {
        QString typed;
        bool containing;
        QStringList expected; // ordered by name
    };
    const Case cases[] = {
        {QStringLiteral("jo"),
         false,
         {QStringLiteral("Joana"), QStringLiteral("João"), QStringLiteral("José D'Ávila")}},
        {QStringLiteral("JOÃ"), false, {QStringLiteral("Joana"), QStringLiteral("João")}}, // accents ignored
        {QStringLiteral("é"), false, {QStringLiteral("Édson")}},
        {QStringLiteral("é"),
         true,
         {QStringLiteral("Édson"), QStringLiteral("José D'Ávila"), QStringLiteral("Benedita"),
          QStringLiteral("Ivo \\ Reis"), fifty}}, // every "e", accented or not
        {QStringLiteral("jose d'avila"), false, {QStringLiteral("José D'Ávila")}},
        {QStringLiteral("ana lucia"), true, {QStringLiteral("Ana Lúcia")}},
        {QStringLiteral("d'á"), true, {QStringLiteral("José D'Ávila")}},
        {QStringLiteral("'"), true, {QStringLiteral("José D'Ávila")}},
        {QStringLiteral("%"), true, {QStringLiteral("100% Silva")}},
        {QStringLiteral("100 %"), false, {}},
        {QStringLiteral("_"), true, {QStringLiteral("Ana_Lúcia")}},
        {QStringLiteral("ana_"), false, {QStringLiteral("Ana_Lúcia")}},
        {QStringLiteral("ana "), false, {QStringLiteral("Ana Lúcia")}},
        {QStringLiteral("a%"), false, {}},
        {QStringLiteral("\\"), false, {}},
        {QStringLiteral("\\"), true, {QStringLiteral("Ivo \\ Reis")}},
        {fifty, false, {fifty}},
        {fifty + QStringLiteral(" Neto"), false, {fifty}}, // capped at the column's 50
        {fifty.toUpper(), true, {fifty}},
        {QString(), false, QStringList(names)},
        {QString(), true, QStringList(names)},
    };
    DataSet& q = dm->IBQueryBuscaPac;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString() + (c.containing ? " (containing)" : " (starting)"));
        const SearchPattern p =
            c.containing ? SearchPattern::containing(c.typed, 50) : SearchPattern::startingWith(c.typed, 50);
        q.setSql(QStringLiteral("SELECT NOME FROM PACIENTES WHERE ") +
                 p.condition(QStringLiteral("NOME"), QStringLiteral("Nome")));
        q.setParam(QStringLiteral("Nome"), p.value());
        ASSERT_NO_THROW(q.open());
        QStringList found;
        for (; !q.eof(); q.next())
            found << q.asString(QStringLiteral("NOME"));
        QStringList expected = c.expected;
        found.sort();
        expected.sort();
        EXPECT_EQ(found.join(QStringLiteral(" | ")).toStdString(),
                  expected.join(QStringLiteral(" | ")).toStdString());
    }
}

TEST_P(DataFunctionsTest, DataSetsRefuseUnknownAndUnsetParameters)
{
    newPatient(QStringLiteral("Rui"));
    DataSet& q = dm->IBQueryBuscaPac;
    q.setSql(QStringLiteral("SELECT NOME FROM PACIENTES WHERE NOME = :Nome OR CODIGO = :Codigo"));
    EXPECT_THROW(q.setParam(QStringLiteral("Nomee"), QStringLiteral("Rui")), DbError); // a typo
    q.setParam(QStringLiteral("nome"), QStringLiteral("Rui"));
    EXPECT_THROW(q.open(), DbError); // :Codigo never set
    EXPECT_FALSE(q.isOpen());
    q.setParam(QStringLiteral("CODIGO"), QVariant()); // NULL on purpose is a value
    q.open();
    EXPECT_EQ(q.recordCount(), 1);

    // A new text forgets the old values; the same text keeps them.
    q.setSql(QStringLiteral("SELECT NOME FROM PACIENTES WHERE NOME = :Nome OR CODIGO = :Codigo"));
    EXPECT_NO_THROW(q.open());
    q.setSql(QStringLiteral("SELECT NOME FROM PACIENTES WHERE CODIGO = :Codigo"));
    EXPECT_THROW(q.open(), DbError);
    EXPECT_THROW(dm->selectValue(QStringLiteral("SELECT NOME FROM PACIENTES WHERE CODIGO = :Codigo"),
                                 {{QStringLiteral("Cod"), 1}}, QStringLiteral("NOME")),
                 DbError);
    EXPECT_THROW(
        dm->executeProcedure(QStringLiteral("Execute Procedure DeletePacientesByCodigo :Codigo"), {}, true),
        DbError);
    EXPECT_EQ(TDPacientes(*dm).CountPacientes(), 1);
}

INSTANTIATE_TEST_SUITE_P(Backends, DataFunctionsTest, ::testing::Values(Backend::Embedded, Backend::Server),
                         [](const auto& info) { return test::backendName(info.param); });
