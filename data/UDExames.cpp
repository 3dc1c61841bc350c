#include "UDExames.h"

namespace lumetra {

namespace {
QVariant dateOrNull(const QDate& d)
{
    return d.isValid() ? QVariant(d) : QVariant();
}
QVariant timeOrNull(const QTime& t)
{
    return t.isValid() ? QVariant(t) : QVariant();
}
} // namespace

TDExames::TDExames(TDMPrincipal& dm) : m_dm(dm), m_cursor(dm.IBQueryExames, QStringLiteral("Exames"))
{
    m_cursor.setEnabled(true);
}

int TDExames::InsertExames(int CodPaciente, int CodResp, const QDate& Data, const QTime& Hora,
                           const QString& Olho, double IndConf, const QString& TipoExame,
                           const QString& Backup, const QString& Diag, const QString& Observacao,
                           int NumAneis, const QString& TipoCone)
{
    // A stored time with milliseconds never equals its caption's "HH:mm:ss" again.
    const QTime toTheSecond = Hora.isValid() ? QTime(Hora.hour(), Hora.minute(), Hora.second()) : QTime();
    return m_dm.executeInsert(
        QStringLiteral("Execute Procedure InsertExames :CodPaciente,:CodResp,:Data,:Hora,:Olho,"
                       ":IndConf,:TipoExame,:Backup,:Diag,:Observacao,:NumAneis,:TipoCone"),
        {{QStringLiteral("CodPaciente"), CodPaciente},
         {QStringLiteral("CodResp"), CodResp},
         {QStringLiteral("Data"), dateOrNull(Data)},
         {QStringLiteral("Hora"), timeOrNull(toTheSecond)},
         {QStringLiteral("Olho"), Olho},
         {QStringLiteral("IndConf"), IndConf},
         {QStringLiteral("TipoExame"), TipoExame},
         {QStringLiteral("Backup"), Backup},
         {QStringLiteral("Diag"), Diag},
         {QStringLiteral("Observacao"), Observacao},
         {QStringLiteral("NumAneis"), NumAneis},
         {QStringLiteral("TipoCone"), TipoCone}});
}

void TDExames::InsertExamesOrto(int CodExame, double Div, double Exc, double Raio, double Sag)
{
    m_dm.executeProcedure(
        QStringLiteral("Execute Procedure InsertExamesOrto :ECodExame,:EDiv,:EExc,:ERaio,:ESag"),
        {{QStringLiteral("ECodExame"), CodExame},
         {QStringLiteral("EDiv"), Div},
         {QStringLiteral("EExc"), Exc},
         {QStringLiteral("ERaio"), Raio},
         {QStringLiteral("ESag"), Sag}},
        true);
}

void TDExames::UpdateBackupExameByCodigo(int Codigo, const QString& Backup)
{
    m_dm.executeProcedure(QStringLiteral("Execute Procedure UpdateBackupExameByCodigo :Codigo,:Backup"),
                          {{QStringLiteral("Codigo"), Codigo}, {QStringLiteral("Backup"), Backup}}, false);
}

bool TDExames::ZeraBackupExames()
{
    try {
        m_dm.executeProcedure(QStringLiteral("Execute Procedure ZeraBackupExames"), {}, false);
        return true;
    } catch (const fb::DbError&) {
        return false;
    }
}

void TDExames::UpdateDiagExameByCodigo(int Codigo, const QString& Diag)
{
    m_dm.executeProcedure(QStringLiteral("Execute Procedure UpdateDiagExameByCodigo :Codigo,:Diag"),
                          {{QStringLiteral("Codigo"), Codigo}, {QStringLiteral("Diag"), Diag}}, true);
}

void TDExames::UpdateObsExameByCodigo(int Codigo, const QString& Obs)
{
    m_dm.executeProcedure(QStringLiteral("Execute Procedure UpdateObsExameByCodigo :Codigo,:Obs"),
                          {{QStringLiteral("Codigo"), Codigo}, {QStringLiteral("Obs"), Obs}}, true);
}

void TDExames::UpdateTipoConeByCodigo(int Codigo, int TipoCone)
{
    m_dm.executeProcedure(
        QStringLiteral("Execute Procedure UpdateTipoConeByCodigo :Codigo,:TipoCone"),
        {{QStringLiteral("Codigo"), Codigo}, {QStringLiteral("TipoCone"), QString::number(TipoCone)}}, true);
}

void TDExames::DeleteExamesByCodigo(int Codigo)
{
    m_dm.executeProcedure(QStringLiteral("Execute Procedure DeleteExamesByCodigo :Codigo"),
                          {{QStringLiteral("Codigo"), Codigo}}, true);
}

void TDExames::DeleteExamesOrtoByCodigoExame(int CodExame)
{
    m_dm.executeProcedure(QStringLiteral("Execute Procedure DeleteExamesOrtoByCodigoExame :CodExame"),
                          {{QStringLiteral("CodExame"), CodExame}}, true);
}

int TDExames::SelectCodRespByCodigo(int Codigo)
{
    return m_dm
        .selectValue(QStringLiteral("SELECT Exames.CodResp FROM Exames WHERE Exames.Codigo=:Codigo"),
                     {{QStringLiteral("Codigo"), Codigo}}, QStringLiteral("CodResp"))
        .toInt();
}

int TDExames::CountExames()
{
    return m_dm.selectValue(QStringLiteral("SELECT COUNT(*) FROM Exames"), {}, QStringLiteral("COUNT"))
        .toInt();
}

int TDExames::CountExamesByMedico(int CodMed)
{
    return m_dm
        .selectValue(QStringLiteral("SELECT COUNT(*) FROM Exames WHERE Exames.CodResp=:CodMed"),
                     {{QStringLiteral("CodMed"), CodMed}}, QStringLiteral("COUNT"))
        .toInt();
}

int TDExames::CountExamesByMedicoPaciente(int CodMed, int CodPac)
{
    return m_dm
        .selectValue(
            QStringLiteral(
                "SELECT COUNT(*) FROM Exames WHERE Exames.CodResp=:CodMed AND Exames.CodPaciente=:CodPac"),
            {{QStringLiteral("CodMed"), CodMed}, {QStringLiteral("CodPac"), CodPac}}, QStringLiteral("COUNT"))
        .toInt();
}

int TDExames::CountExamesByPaciente(int CodPaciente)
{
    return m_dm
        .selectValue(QStringLiteral("SELECT COUNT(*) FROM Exames WHERE Exames.CodPaciente=:CodPaciente"),
                     {{QStringLiteral("CodPaciente"), CodPaciente}}, QStringLiteral("COUNT"))
        .toInt();
}

ExamStamp TDExames::LastExameOfPaciente(int CodPaciente)
{
    const QVariantMap row = m_dm.selectRecord(
        QStringLiteral("SELECT Codigo, Data, Hora, Olho FROM Exames WHERE Exames.CodPaciente=:CodPaciente "
                       "ORDER BY Data DESC NULLS LAST, Hora DESC NULLS LAST, Codigo DESC ROWS 1"),
        {{QStringLiteral("CodPaciente"), CodPaciente}});
    ExamStamp stamp;
    if (row.isEmpty())
        return stamp;
    stamp.Codigo = row.value(QStringLiteral("CODIGO")).toInt();
    stamp.Data = row.value(QStringLiteral("DATA")).toDate();
    stamp.Hora = row.value(QStringLiteral("HORA")).toTime();
    stamp.Olho = row.value(QStringLiteral("OLHO")).toString();
    return stamp;
}

void TDExames::OpenExamesDoPaciente(int CodPaciente)
{
    DataSet& q = m_dm.IBQueryExames;
    q.close();
    q.setSql(QStringLiteral(
        "SELECT * FROM Exames WHERE Exames.CodPaciente=:CodPaciente ORDER BY Data, Hora, Olho, Codigo"));
    q.setParam(QStringLiteral("CodPaciente"), CodPaciente);
    q.open();
}

int TDExames::LastCodigoExames()
{
    return m_dm
        .selectValue(QStringLiteral("SELECT FIRST(1) GEN_ID(Codigo_Exames, 0) FROM Exames"), {},
                     QStringLiteral("GEN_ID"))
        .toInt();
}

int TDExames::CountExamesSemBackup()
{
    return m_dm
        .selectValue(QStringLiteral("SELECT COUNT(*) FROM Exames WHERE Exames.Backup=:Backup"),
                     {{QStringLiteral("Backup"), QString(QLatin1String(""))}}, QStringLiteral("COUNT"))
        .toInt();
}

void TDExames::CursorExames(const QString& column, const QString& content, const QString& action)
{
    m_cursor.action(column, content, action);
}

} // namespace lumetra
