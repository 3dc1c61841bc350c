// The record-access suite: every procedure's effect, look-ups, counts, generator values,
// cursors, commit visibility and errors, through TDMPrincipal on a database made from the
// shipped script, embedded and on the loopback server.

#include "DbTestSupport.h"
#include "MessageService.h"
#include "UDArquivos.h"
#include "UDExames.h"
#include "UDLaudos.h"
#include "UDMedicos.h"
#include "UDPacientes.h"

using namespace lumetra;
using lumetra::fb::DbError;
using lumetra::test::Backend;

namespace {

MedicoDados medico(const QString& nome)
{
    MedicoDados m;
    m.Nome = nome;
    m.Rg = QStringLiteral("123456789012345");
    m.Cpf = QStringLiteral("12345678901");
    m.Crm = QStringLiteral("CRM-SP 1234");
    m.Sexo = QStringLiteral("F");
    m.EstadoCivil = QStringLiteral("C");
    m.Conjuge = QStringLiteral("José");
    m.DataNascimento = QStringLiteral("01/02/1970");
    m.Naturalidade = QStringLiteral("São Paulo");
    m.NaturalidadeEstado = QStringLiteral("SP");
    m.Pai = QStringLiteral("Pai");
    m.Mae = QStringLiteral("Mãe");
    m.Rua = QStringLiteral("Rua das Acácias, 10");
    m.Complemento = QStringLiteral("ap 3");
    m.Bairro = QStringLiteral("Centro");
    m.Cidade = QStringLiteral("Campinas");
    m.Estado = QStringLiteral("SP");
    m.Cep = QStringLiteral("13000-000");
    m.Fone = QStringLiteral("1932320000");
    m.Celular = QStringLiteral("19999990000");
    return m;
}

PacienteDados paciente(const QString& nome)
{
    PacienteDados p;
    p.Nome = nome;
    p.Cpf = QStringLiteral("98765432100");
    p.Sexo = QStringLiteral("M");
    p.DataNascimento = QStringLiteral("15/08/1985");
    p.Cidade = QStringLiteral("Ribeirão Preto");
    p.Convenio = QStringLiteral("Saúde Total");
    p.TipoSang = QStringLiteral("AB+");
    return p;
}

} // namespace

class RecordsTest : public test::BackendTest
{
protected:
    // The code each insert returns is the row's own: the generator reads the same right after.
    int newDoctor(const QString& nome)
    {
        const int code = TDMedicos(*dm).InsertMedicos(medico(nome));
        EXPECT_EQ(code, TDMedicos(*dm).LastCodigoMedicos());
        return code;
    }
    int newPatient(const QString& nome)
    {
        const int code = TDPacientes(*dm).InsertPacientes(paciente(nome), QDate(2025, 3, 4), 0);
        EXPECT_EQ(code, TDPacientes(*dm).LastCodigoPacientes());
        return code;
    }
    int newExam(int pac, int med, const QString& olho = QStringLiteral("OD"), const QString& backup = {})
    {
        const int code = TDExames(*dm).InsertExames(pac, med, QDate(2025, 5, 6), QTime(10, 11, 12), olho,
                                                    87.5, QStringLiteral("T"), backup, QStringLiteral("diag"),
                                                    QStringLiteral("obs"), 32, QStringLiteral("2"));
        EXPECT_EQ(code, TDExames(*dm).LastCodigoExames());
        return code;
    }
    QVariantMap row(const QString& sql)
    {
        DataSet q(dm->IBTransaction);
        q.setSql(sql);
        q.open();
        return q.record();
    }
};

TEST_P(RecordsTest, DoctorsInsertLookUpUpdateDelete)
{
    TDMedicos medicos(*dm);
    EXPECT_EQ(medicos.CountMedicos(), 0);
    EXPECT_EQ(medicos.LastCodigoMedicos(), 0); // empty table: no row, so 0
    EXPECT_EQ(medicos.SelectCodigoMedicoByNome(QStringLiteral("Ninguém")), 0);
    EXPECT_EQ(medicos.SelectNomeMedicoByCodigo(99), QString());

    const int a = newDoctor(QStringLiteral("Dra. Conceição Araújo"));
    const int b = newDoctor(QStringLiteral("Dr. Paulo"));
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(medicos.CountMedicos(), 2);
    EXPECT_EQ(medicos.SelectNomeMedicoByCodigo(a), QStringLiteral("Dra. Conceição Araújo"));
    EXPECT_EQ(medicos.SelectCodigoMedicoByNome(QStringLiteral("Dra. Conceição Araújo")), a);
    // Exactly as the database compares: case and leading blanks count.
    EXPECT_EQ(medicos.SelectCodigoMedicoByNome(QStringLiteral("dra. conceição araújo")), 0);
    EXPECT_EQ(medicos.SelectCodigoMedicoByNome(QStringLiteral(" Dr. Paulo")), 0);

    MedicoDados changed = medico(QStringLiteral("Dr. Paulo Souza"));
    changed.Crm = QStringLiteral("CRM-MG 99");
    changed.Celular = QString(QLatin1String("")); // empty stays empty, not NULL
    medicos.UpdateMedicosByCodigo(b, changed);
    const QVariantMap r = row(QStringLiteral("SELECT * FROM MEDICOS WHERE CODIGO = %1").arg(b));
    EXPECT_EQ(r.value(QStringLiteral("NOME")).toString(), QStringLiteral("Dr. Paulo Souza"));
    EXPECT_EQ(r.value(QStringLiteral("CRM")).toString(), QStringLiteral("CRM-MG 99"));
    EXPECT_EQ(r.value(QStringLiteral("NATURALIDADE")).toString(), QStringLiteral("São Paulo"));
    EXPECT_EQ(r.value(QStringLiteral("CEP")).toString(), QStringLiteral("13000-000"));
    EXPECT_FALSE(r.value(QStringLiteral("CELULAR")).isNull());
    EXPECT_EQ(r.value(QStringLiteral("CELULAR")).toString(), QString());

    medicos.DeleteMedicosByCodigo(a);
    EXPECT_EQ(medicos.CountMedicos(), 1);
    EXPECT_EQ(medicos.LastCodigoMedicos(), 2); // the generator does not go back
    medicos.OpenMedicos(false);
    EXPECT_FALSE(dm->IBMedicos.isOpen());
    medicos.OpenMedicos(true);
    EXPECT_EQ(dm->IBMedicos.recordCount(), 1);
}

TEST_P(RecordsTest, PatientsInsertUpdateAndExamTotals)
{
    TDPacientes pacientes(*dm);
    const int p = newPatient(QStringLiteral("João da Silva"));
    EXPECT_EQ(p, 1);
    EXPECT_EQ(pacientes.LastCodigoPacientes(), p);
    EXPECT_EQ(pacientes.SelectNomePacienteByCodigo(p), QStringLiteral("João da Silva"));
    EXPECT_EQ(pacientes.SelectCodigoPacienteByNome(QStringLiteral("João da Silva")), p);
    EXPECT_EQ(pacientes.SelectCodigoPacienteByNome(QStringLiteral("JOÃO DA SILVA")), 0);
    QVariantMap r = row(QStringLiteral("SELECT * FROM PACIENTES WHERE CODIGO = %1").arg(p));
    EXPECT_EQ(r.value(QStringLiteral("CODMEDICO")).toInt(), 0); // filled by the database
    EXPECT_EQ(r.value(QStringLiteral("DTCADASTRO")).toDate(), QDate(2025, 3, 4));
    EXPECT_EQ(r.value(QStringLiteral("TIPOSANG")).toString(), QStringLiteral("AB+"));
    EXPECT_TRUE(r.value(QStringLiteral("ULTIMOEXAME")).isNull());
    // A field the form left untouched (a default, null QString) is stored as empty text.
    EXPECT_FALSE(r.value(QStringLiteral("RG")).isNull());
    EXPECT_EQ(r.value(QStringLiteral("RG")).toString(), QString());

    pacientes.UpdateExamesPacientesByCodigo(p, QStringLiteral("OD - 06/05/2025 10:11:12"), 3);
    EXPECT_EQ(pacientes.SelectTotalExamesByCodigo(p), 3);
    PacienteDados changed = paciente(QStringLiteral("João da Silva Filho"));
    changed.Profissao = QStringLiteral("Engenheiro");
    pacientes.UpdatePacientesByCodigo(p, changed);
    r = row(QStringLiteral("SELECT * FROM PACIENTES WHERE CODIGO = %1").arg(p));
    EXPECT_EQ(r.value(QStringLiteral("NOME")).toString(), QStringLiteral("João da Silva Filho"));
    EXPECT_EQ(r.value(QStringLiteral("PROFISSAO")).toString(), QStringLiteral("Engenheiro"));
    // The update leaves registration date, total and last exam alone.
    EXPECT_EQ(r.value(QStringLiteral("DTCADASTRO")).toDate(), QDate(2025, 3, 4));
    EXPECT_EQ(r.value(QStringLiteral("TOTALEXAMES")).toInt(), 3);
    EXPECT_EQ(r.value(QStringLiteral("ULTIMOEXAME")).toString(), QStringLiteral("OD - 06/05/2025 10:11:12"));

    // Without exams means TOTALEXAMES = 0; an empty TOTALEXAMES is not counted.
    newPatient(QStringLiteral("Maria"));
    dm->executeProcedure(QStringLiteral("UPDATE PACIENTES SET TOTALEXAMES = NULL WHERE NOME = :n"),
                         {{QStringLiteral("n"), QStringLiteral("Maria")}}, true);
    newPatient(QStringLiteral("Ana"));
    EXPECT_EQ(pacientes.CountPacientes(), 3);
    EXPECT_EQ(pacientes.CountPacientesSemExames(), 1);

    pacientes.DeletePacientesByCodigo(p);
    EXPECT_EQ(pacientes.CountPacientes(), 2);
    EXPECT_EQ(pacientes.SelectNomePacienteByCodigo(p), QString());
}

TEST_P(RecordsTest, OverLongTextAndBrokenReferencesFailClearlyAndWriteNothing)
{
    TDPacientes pacientes(*dm);
    const int p = newPatient(QStringLiteral("Paciente"));
    try {
        pacientes.InsertPacientes(paciente(QString(51, QLatin1Char('x'))), QDate(2025, 1, 1), 0);
        FAIL() << "a 51-character name was stored";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("truncation"))) << e.what();
    }
    EXPECT_EQ(pacientes.CountPacientes(), 1);

    // An exam for a doctor that does not exist, and deleting a patient or doctor that still
    // has exams: refused by the keys, nothing changed.
    TDExames exames(*dm);
    EXPECT_THROW(newExam(p, 77), DbError);
    EXPECT_EQ(exames.CountExames(), 0);
    const int m = newDoctor(QStringLiteral("Dr. A"));
    newExam(p, m);
    EXPECT_THROW(pacientes.DeletePacientesByCodigo(p), DbError);
    EXPECT_THROW(TDMedicos(*dm).DeleteMedicosByCodigo(m), DbError);
    // The refused statements left the transaction usable and the rows in place.
    dm->PCommitDataBase();
    EXPECT_EQ(pacientes.CountPacientes(), 1);
    EXPECT_EQ(TDMedicos(*dm).CountMedicos(), 1);
    EXPECT_EQ(exames.CountExames(), 1);

    EXPECT_THROW(exames.UpdateDiagExameByCodigo(1, QString(241, QLatin1Char('d'))), DbError);
    EXPECT_EQ(row(QStringLiteral("SELECT DIAG FROM EXAMES")).value(QStringLiteral("DIAG")).toString(),
              QStringLiteral("diag"));
}

TEST_P(RecordsTest, ExamsEveryProcedure)
{
    TDExames exames(*dm);
    const int m1 = newDoctor(QStringLiteral("Dr. Um"));
    const int m2 = newDoctor(QStringLiteral("Dr. Dois"));
    const int p1 = newPatient(QStringLiteral("P1"));
    const int p2 = newPatient(QStringLiteral("P2"));
    EXPECT_EQ(exames.LastCodigoExames(), 0);
    const int e1 = newExam(p1, m1, QStringLiteral("OD"));
    const int e2 = newExam(p1, m2, QStringLiteral("OS"), QStringLiteral("CD001"));
    const int e3 = newExam(p2, m1, QStringLiteral("OS"));
    EXPECT_EQ(e3, 3);
    QVariantMap r = row(QStringLiteral("SELECT * FROM EXAMES WHERE CODIGO = %1").arg(e1));
    EXPECT_EQ(r.value(QStringLiteral("CODPACIENTE")).toInt(), p1);
    EXPECT_EQ(r.value(QStringLiteral("DATA")).toDate(), QDate(2025, 5, 6));
    EXPECT_EQ(r.value(QStringLiteral("HORA")).toTime(), QTime(10, 11, 12));
    EXPECT_EQ(r.value(QStringLiteral("OLHO")).toString(), QStringLiteral("OD"));
    EXPECT_DOUBLE_EQ(r.value(QStringLiteral("INDCONF")).toDouble(), 87.5);
    EXPECT_EQ(r.value(QStringLiteral("TIPOEXAME")).toString(), QStringLiteral("T"));
    EXPECT_EQ(r.value(QStringLiteral("NUMANEL")).toInt(), 32);
    EXPECT_EQ(r.value(QStringLiteral("TIPOCONE")).toString(), QStringLiteral("2"));

    EXPECT_EQ(exames.SelectCodRespByCodigo(e2), m2);
    EXPECT_EQ(exames.CountExames(), 3);
    EXPECT_EQ(exames.CountExamesByMedico(m1), 2);
    EXPECT_EQ(exames.CountExamesByMedicoPaciente(m1, p1), 1);
    EXPECT_EQ(exames.CountExamesByMedicoPaciente(m2, p2), 0);
    EXPECT_EQ(exames.CountExamesSemBackup(), 2);

    exames.UpdateDiagExameByCodigo(e1, QStringLiteral("Ceratocone grau I"));
    exames.UpdateObsExameByCodigo(e1, QStringLiteral("Paciente colaborativo"));
    exames.UpdateTipoConeByCodigo(e1, 4);
    r = row(QStringLiteral("SELECT * FROM EXAMES WHERE CODIGO = %1").arg(e1));
    EXPECT_EQ(r.value(QStringLiteral("DIAG")).toString(), QStringLiteral("Ceratocone grau I"));
    EXPECT_EQ(r.value(QStringLiteral("OBSERVACAO")).toString(), QStringLiteral("Paciente colaborativo"));
    EXPECT_EQ(r.value(QStringLiteral("TIPOCONE")).toString(), QStringLiteral("4"));

    exames.InsertExamesOrto(e3, 1.5, 0.6, 7.8, 0.55);
    r = row(QStringLiteral("SELECT * FROM EXAMESORTO WHERE CODEXAME = %1").arg(e3));
    EXPECT_DOUBLE_EQ(r.value(QStringLiteral("DIV")).toDouble(), 1.5);
    EXPECT_DOUBLE_EQ(r.value(QStringLiteral("EXC")).toDouble(), 0.6);
    EXPECT_DOUBLE_EQ(r.value(QStringLiteral("RAIO")).toDouble(), 7.8);
    EXPECT_DOUBLE_EQ(r.value(QStringLiteral("SAG")).toDouble(), 0.55);
    exames.DeleteExamesOrtoByCodigoExame(e3);
    EXPECT_TRUE(row(QStringLiteral("SELECT * FROM EXAMESORTO")).isEmpty());

    // Deleting an exam takes its images and orthokeratology values with it.
    exames.InsertExamesOrto(e3, 1, 2, 3, 4);
    TDArquivos(*dm).InsertArquivos(e3, QByteArray("central"), QByteArray("lateral"));
    exames.DeleteExamesByCodigo(e3);
    EXPECT_EQ(exames.CountExames(), 2);
    EXPECT_TRUE(row(QStringLiteral("SELECT * FROM EXAMESORTO")).isEmpty());
    EXPECT_TRUE(row(QStringLiteral("SELECT * FROM ARQUIVOS")).isEmpty());
}

TEST_P(RecordsTest, BackupMarksWaitForTheCallersCommit)
{
    TDExames exames(*dm);
    TDLaudos laudos(*dm);
    const int m = newDoctor(QStringLiteral("Dr."));
    const int p = newPatient(QStringLiteral("P"));
    const int e1 = newExam(p, m);
    newExam(p, m, QStringLiteral("OS"));
    laudos.InsertLaudos(p, e1, -1, QString(QLatin1String("")), QDate(2025, 5, 6), QTime(11, 0));
    const int l1 = laudos.LastCodigoLaudos();

    exames.UpdateBackupExameByCodigo(e1, QStringLiteral("DVD-0001"));
    laudos.UpdateBackupLaudoByCodigo(l1, QStringLiteral("DVD-0001"));
    EXPECT_EQ(exames.CountExamesSemBackup(), 1); // visible in the same transaction
    EXPECT_EQ(laudos.CountLaudosSemBackup(), 0);
    // Not committed: a disconnect loses the marks.
    dm->PDesconectionDataBase();
    ASSERT_TRUE(dm->PSetDataBaseName(db->name()));
    EXPECT_EQ(exames.CountExamesSemBackup(), 2);
    EXPECT_EQ(laudos.CountLaudosSemBackup(), 1);

    exames.UpdateBackupExameByCodigo(e1, QStringLiteral("DVD-0001"));
    dm->PCommitDataBase();
    EXPECT_EQ(exames.CountExamesSemBackup(), 1);
    EXPECT_TRUE(exames.ZeraBackupExames());
    EXPECT_TRUE(laudos.ZeraBackupLaudos());
    dm->PCommitDataBase();
    EXPECT_EQ(exames.CountExamesSemBackup(), exames.CountExames());
    EXPECT_EQ(laudos.CountLaudosSemBackup(), laudos.CountLaudos());
}

TEST_P(RecordsTest, ReportsByExameAndEye)
{
    TDLaudos laudos(*dm);
    const int m = newDoctor(QStringLiteral("Dr."));
    const int p = newPatient(QStringLiteral("P"));
    const int od = newExam(p, m, QStringLiteral("OD"));
    const int os = newExam(p, m, QStringLiteral("OS"));
    EXPECT_EQ(laudos.LastCodigoLaudos(), 0);
    laudos.InsertLaudos(p, od, os, QString(QLatin1String("")), QDate(2025, 6, 1), QTime(9, 0));
    laudos.InsertLaudos(p, od, -1, QString(QLatin1String("")), QDate(2025, 6, 2), QTime(9, 30));
    laudos.InsertLaudos(p, -1, os, QStringLiteral("CD1"), QDate(2025, 6, 3), QTime(10, 0));
    EXPECT_EQ(laudos.LastCodigoLaudos(), 3);
    EXPECT_EQ(laudos.CountLaudos(), 3);
    EXPECT_EQ(laudos.CountLaudosSemBackup(), 2);
    const QVariantMap r = row(QStringLiteral("SELECT * FROM LAUDOS WHERE CODIGO = 2"));
    EXPECT_EQ(r.value(QStringLiteral("MEDIDAOS")).toInt(), -1);
    EXPECT_EQ(r.value(QStringLiteral("HORA")).toTime(), QTime(9, 30));

    struct Case
    {
        QString eye;
        int exam;
        int count;
    };
    const Case cases[] = {{QStringLiteral("OD"), od, 2},
                          {QStringLiteral("Direito"), od, 2},
                          {QStringLiteral("OS"), os, 2},
                          {QStringLiteral("Esquerdo"), os, 2},
                          {QStringLiteral("OS"), od, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(laudos.CountLaudosByExame(c.exam, c.eye), c.count) << c.eye.toStdString();
    EXPECT_THROW(laudos.CountLaudosByExame(od, QStringLiteral("od")), DbError);
    EXPECT_THROW(laudos.DeleteLaudosByExame(od, QStringLiteral("Ambos")), DbError);

    laudos.DeleteLaudosByExame(od, QStringLiteral("OD")); // both reports that use it
    EXPECT_EQ(laudos.CountLaudos(), 1);
    EXPECT_EQ(laudos.CountLaudosByExame(os, QStringLiteral("OS")), 1);
    // Each deletion committed: a reconnect still sees one report.
    dm->PDesconectionDataBase();
    ASSERT_TRUE(dm->PSetDataBaseName(db->name()));
    EXPECT_EQ(laudos.CountLaudos(), 1);
    laudos.DeleteLaudosByCodigo(3);
    EXPECT_EQ(laudos.CountLaudos(), 0);
}

TEST_P(RecordsTest, CursorsWalkTheRowsNotBackedUp)
{
    const int m = newDoctor(QStringLiteral("Dr."));
    const int p1 = newPatient(QStringLiteral("P1"));
    const int p2 = newPatient(QStringLiteral("P2"));
    const int e1 = newExam(p1, m);
    newExam(p1, m, QStringLiteral("OS"), QStringLiteral("CD1"));
    const int e3 = newExam(p2, m);

    TDExames exames(*dm);
    EXPECT_TRUE(exames.CursorEnabled());
    exames.CursorExames(QStringLiteral("Backup"), QString(QLatin1String("")), QStringLiteral("SELECT"));
    std::vector<std::pair<int, int>> walked;
    while (!exames.CursorEof()) {
        walked.emplace_back(exames.CursorCodigo(), exames.CursorCodPaciente());
        exames.CursorExames(QStringLiteral("Backup"), {}, QStringLiteral("Next"));
    }
    EXPECT_EQ(walked, (std::vector<std::pair<int, int>>{{e1, p1}, {e3, p2}}));
    exames.CursorExames({}, {}, QStringLiteral("Prior"));
    EXPECT_EQ(exames.CursorCodigo(), e1);
    exames.CursorExames({}, {}, QStringLiteral("next")); // actions are case-sensitive
    EXPECT_EQ(exames.CursorCodigo(), e1);
    exames.CursorExames({}, {}, QStringLiteral("First"));
    EXPECT_EQ(exames.CursorCodigo(), e1);
    EXPECT_THROW(exames.CursorExames(QStringLiteral("Backup=Backup OR 1"), {}, QStringLiteral("SELECT")),
                 DbError);

    // Closed: the flag is clear, reads give 0 and actions leave the shared query alone.
    exames.CloseCursor();
    EXPECT_FALSE(exames.CursorEnabled());
    dm->IBQueryExames.setSql(QStringLiteral("select * from EXAMES where CODPACIENTE = :p"));
    dm->IBQueryExames.setParam(QStringLiteral("p"), p2);
    dm->IBQueryExames.open();
    exames.CursorExames(QStringLiteral("Backup"), {}, QStringLiteral("SELECT"));
    exames.CursorExames({}, {}, QStringLiteral("Next"));
    EXPECT_EQ(exames.CursorCodigo(), 0);
    EXPECT_EQ(exames.CursorCodPaciente(), 0);
    EXPECT_EQ(dm->IBQueryExames.sql(), QStringLiteral("select * from EXAMES where CODPACIENTE = :p"));
    EXPECT_EQ(dm->IBQueryExames.asInteger(QStringLiteral("CODIGO")), e3);

    TDLaudos laudos(*dm);
    laudos.InsertLaudos(p2, e3, -1, QString(QLatin1String("")), QDate(2025, 1, 1), QTime(8, 0));
    laudos.CursorLaudos(QStringLiteral("Backup"), QString(QLatin1String("")), QStringLiteral("SELECT"));
    EXPECT_EQ(laudos.CursorCodigo(), 1);
    EXPECT_EQ(laudos.CursorCodPaciente(), p2);
    laudos.CloseCursor();
    EXPECT_EQ(laudos.CursorCodigo(), 0);
}

TEST_P(RecordsTest, ImagesRoundTrip)
{
    const int m = newDoctor(QStringLiteral("Dr."));
    const int p = newPatient(QStringLiteral("P"));
    const int e1 = newExam(p, m);
    const int e2 = newExam(p, m, QStringLiteral("OS"));
    const int e3 = newExam(p, m, QStringLiteral("OS"));
    QByteArray big(300000, '\0');
    for (int i = 0; i < big.size(); ++i)
        big[i] = char((i * 7) % 251);
    TDArquivos arquivos(*dm);
    arquivos.InsertArquivos(e1, big, QByteArray("\xff\xd8 lateral", 10));
    arquivos.InsertArquivos(e2, QByteArray(), QByteArray());
    QByteArray central("stale");
    QByteArray lateral("stale");
    EXPECT_TRUE(arquivos.SelectArquivos(e1, central, lateral));
    EXPECT_EQ(central, big);
    EXPECT_EQ(lateral, QByteArray("\xff\xd8 lateral", 10));
    EXPECT_TRUE(arquivos.SelectArquivos(e2, central, lateral));
    EXPECT_TRUE(central.isEmpty());
    EXPECT_TRUE(lateral.isEmpty());
    central = lateral = "stale";
    EXPECT_FALSE(arquivos.SelectArquivos(e3, central, lateral)); // no image row: empty streams
    EXPECT_TRUE(central.isEmpty());
    EXPECT_TRUE(lateral.isEmpty());
    EXPECT_THROW(arquivos.InsertArquivos(e1, big, big), DbError); // one image row per exam
}

TEST_P(RecordsTest, CommitReopensTheBoundTablesAndQueries)
{
    DataSetModel& grid = dm->DSPacientes;
    EXPECT_EQ(grid.rowCount(), 0);
    dm->IBQueryPacientes.setSql(
        QStringLiteral("SELECT * FROM PACIENTES WHERE UPPER(NOME) STARTING WITH :nome ORDER BY NOME"));
    dm->IBQueryPacientes.setParam(QStringLiteral("nome"), QStringLiteral("MAR"));
    dm->IBQueryPacientes.open();
    EXPECT_TRUE(dm->IBQueryPacientes.isEmpty());

    newPatient(QStringLiteral("Mariana"));
    newPatient(QStringLiteral("Márcia"));
    newPatient(QStringLiteral("Pedro"));
    newDoctor(QStringLiteral("Dr."));
    // The commit after each insert reopened the tables and the browser's query with its text.
    EXPECT_TRUE(dm->IBPacientes.isOpen());
    EXPECT_TRUE(dm->IBQueryPacientes.isOpen());
    EXPECT_EQ(dm->IBPacientes.recordCount(), 3);
    EXPECT_EQ(dm->IBQueryPacientes.recordCount(), 1);
    EXPECT_EQ(dm->IBQueryPacientes.asString(QStringLiteral("NOME")), QStringLiteral("Mariana"));
    EXPECT_EQ(dm->IBMedicos.recordCount(), 1);
    EXPECT_EQ(grid.rowCount(), 3);
    EXPECT_EQ(grid.data(grid.index(1, dm->IBPacientes.fieldIndex(QStringLiteral("NOME")))).toString(),
              QStringLiteral("Márcia"));
    EXPECT_EQ(grid.data(grid.index(0, dm->IBPacientes.fieldIndex(QStringLiteral("DTCADASTRO")))).toString(),
              QStringLiteral("04/03/2025"));
    // Accented upper case matches the index expression.
    dm->IBQueryPacientes.setParam(QStringLiteral("nome"), QStringLiteral("MÁR"));
    dm->IBQueryPacientes.open();
    EXPECT_EQ(dm->IBQueryPacientes.asString(QStringLiteral("NOME")), QStringLiteral("Márcia"));
    // Other queries are closed by a commit until their users open them again.
    dm->IBQueryBuscaPac.open();
    dm->PCommitDataBase();
    EXPECT_FALSE(dm->IBQueryBuscaPac.isOpen());
}

TEST_P(RecordsTest, OpeningFailsWithoutACredentialsMessageForAMissingDatabase)
{
    RecordingMessageService recorder;
    ScopedMessageService scoped(&recorder);
    TDMPrincipal other;
    ConnectionSettings s = db->settings();
    if (GetParam() == Backend::Server)
        s.serverName = db->name() + QStringLiteral(".missing");
    other.setConnectionSettings(s);
    EXPECT_FALSE(other.PSetDataBaseName(db->dir() + QStringLiteral("/missing.gdb")));
    EXPECT_FALSE(other.isConnected());
    EXPECT_TRUE(recorder.shown.isEmpty()) << recorder.texts().join(QLatin1Char('|')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Backends, RecordsTest, ::testing::Values(Backend::Embedded, Backend::Server),
                         [](const ::testing::TestParamInfo<Backend>& info) {
                             return std::string(test::backendName(info.param));
                         });

// Passwords are checked only by a server; the embedded engine trusts the local user.
class ServerLoginTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto info = test::serverInfo();
        LUMETRA_REQUIRE_SERVER(info);
        db = std::make_unique<test::TestDatabase>(Backend::Server);
    }
    std::unique_ptr<test::TestDatabase> db;
};

TEST_F(ServerLoginTest, SecondPasswordOpensSilentlyAndTwoWrongOnesSayWhy)
{
    RecordingMessageService recorder;
    ScopedMessageService scoped(&recorder);
    TDMPrincipal dm;
    ConnectionSettings s = db->settings();
    s.password2 = s.password1;
    s.password1 = QStringLiteral("errada");
    dm.setConnectionSettings(s);
    EXPECT_TRUE(dm.PSetDataBaseName(QStringLiteral("/ignored/when/a/server/is/set")));
    EXPECT_TRUE(dm.isConnected());
    EXPECT_TRUE(recorder.shown.isEmpty());
    EXPECT_EQ(TDMedicos(dm).CountMedicos(), 0);
    // Disconnected and connected again (as around a backup restore): the password that
    // opened the database is the one used again.
    dm.PDesconectionDataBase();
    EXPECT_FALSE(dm.isConnected());
    EXPECT_NO_THROW(dm.PConnectDataBase());
    EXPECT_TRUE(dm.isConnected());
    EXPECT_EQ(TDMedicos(dm).CountMedicos(), 0);

    s.password2 = QStringLiteral("tambem-errada");
    dm.setConnectionSettings(s);
    EXPECT_FALSE(dm.PSetDataBaseName({}));
    EXPECT_FALSE(dm.isConnected());
    ASSERT_EQ(recorder.shown.size(), 1);
    EXPECT_EQ(recorder.shown[0].text, QStringLiteral("Usuário/Senha de BD incorreto!"));
    EXPECT_EQ(recorder.shown[0].caption, QStringLiteral("ERRO"));
    EXPECT_EQ(recorder.shown[0].buttons, MsgButtons::OkCancel);
    // The message never carries a password.
    EXPECT_FALSE(recorder.shown[0].text.contains(db->password()));
}
