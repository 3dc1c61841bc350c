#include "UDLaudos.h"

namespace lumetra {

namespace {
// The column of the eye a report uses the exam for; empty for an unknown eye.
QString eyeColumn(const QString& olho)
{
    if (olho == QLatin1String("OS") || olho == QLatin1String("Esquerdo"))
        return QStringLiteral("MedidaOS");
    if (olho == QLatin1String("OD") || olho == QLatin1String("Direito"))
        return QStringLiteral("MedidaOD");
    throw fb::DbError(QStringLiteral("Olho desconhecido: %1").arg(olho));
}
} // namespace

TDLaudos::TDLaudos(TDMPrincipal& dm) : m_dm(dm), m_cursor(dm.IBQueryLaudos, QStringLiteral("Laudos"))
{
    m_cursor.setEnabled(true);
}

int TDLaudos::InsertLaudos(int CodPaciente, int MedidaOD, int MedidaOS, const QString& Backup,
                           const QDate& Data, const QTime& Hora)
{
    return m_dm.executeInsert(
        QStringLiteral("Execute Procedure InsertLaudos :CodPaciente,:MedidaOD,:MedidaOS,:Backup,:Data,:Hora"),
        {{QStringLiteral("CodPaciente"), CodPaciente},
         {QStringLiteral("MedidaOD"), MedidaOD},
         {QStringLiteral("MedidaOS"), MedidaOS},
         {QStringLiteral("Backup"), Backup},
         {QStringLiteral("Data"), Data.isValid() ? QVariant(Data) : QVariant()},
         {QStringLiteral("Hora"), Hora.isValid() ? QVariant(Hora) : QVariant()}});
}

void TDLaudos::UpdateBackupLaudoByCodigo(int Codigo, const QString& Backup)
{
    m_dm.executeProcedure(QStringLiteral("Execute Procedure UpdateBackupLaudoByCodigo :Codigo,:Backup"),
                          {{QStringLiteral("Codigo"), Codigo}, {QStringLiteral("Backup"), Backup}}, false);
}

bool TDLaudos::ZeraBackupLaudos()
{
    try {
        m_dm.executeProcedure(QStringLiteral("Execute Procedure ZeraBackupLaudos"), {}, false);
        return true;
    } catch (const fb::DbError&) {
        return false;
    }
}

void TDLaudos::DeleteLaudosByCodigo(int Codigo)
{
    m_dm.executeProcedure(QStringLiteral("Execute Procedure DeleteLaudosByCodigo :Codigo"),
                          {{QStringLiteral("Codigo"), Codigo}}, true);
}

int TDLaudos::CountLaudos()
{
    return m_dm.selectValue(QStringLiteral("SELECT COUNT(*) FROM Laudos"), {}, QStringLiteral("COUNT"))
        .toInt();
}

int TDLaudos::LastCodigoLaudos()
{
    return m_dm
        .selectValue(QStringLiteral("SELECT FIRST(1) GEN_ID(Codigo_Laudos, 0) FROM Laudos"), {},
                     QStringLiteral("GEN_ID"))
        .toInt();
}

int TDLaudos::CountLaudosSemBackup()
{
    return m_dm
        .selectValue(QStringLiteral("SELECT COUNT(*) FROM Laudos WHERE Laudos.Backup=:Backup"),
                     {{QStringLiteral("Backup"), QString(QLatin1String(""))}}, QStringLiteral("COUNT"))
        .toInt();
}

int TDLaudos::CountLaudosByExame(int CodigoExame, const QString& olho)
{
    return m_dm
        .selectValue(QStringLiteral("SELECT COUNT(*) FROM Laudos WHERE %1=:CodigoExame").arg(eyeColumn(olho)),
                     {{QStringLiteral("CodigoExame"), CodigoExame}}, QStringLiteral("COUNT"))
        .toInt();
}

QList<int> TDLaudos::SelectCodigosLaudosByExame(int CodigoExame)
{
    QList<int> codes;
    const QVariantList values = m_dm.selectColumn(
        QStringLiteral(
            "SELECT Codigo FROM Laudos WHERE MedidaOD=:CodigoExame OR MedidaOS=:CodigoExame ORDER BY Codigo"),
        {{QStringLiteral("CodigoExame"), CodigoExame}}, QStringLiteral("Codigo"));
    for (const QVariant& v : values)
        codes << v.toInt();
    return codes;
}

void TDLaudos::DeleteLaudosByExame(int CodigoExame, const QString& olho)
{
    const QVariantList codes = m_dm.selectColumn(
        QStringLiteral("SELECT Codigo FROM Laudos WHERE %1=:CodigoExame").arg(eyeColumn(olho)),
        {{QStringLiteral("CodigoExame"), CodigoExame}}, QStringLiteral("Codigo"));
    for (const QVariant& code : codes)
        DeleteLaudosByCodigo(code.toInt());
}

void TDLaudos::CursorLaudos(const QString& column, const QString& content, const QString& action)
{
    m_cursor.action(column, content, action);
}

} // namespace lumetra
