#include "ExamSeries.h"

#include "UfrmDataModule.h"

namespace lumetra {

QList<ExamSeriesRow> examsOfEye(TDMPrincipal& dm, int patientCode, const QString& eye)
{
    const QList<QVariantMap> rows = dm.selectRecords(
        QStringLiteral("SELECT CODIGO, DATA, HORA, TIPOEXAME, INDCONF, NUMANEL, TIPOCONE FROM EXAMES "
                       "WHERE CODPACIENTE = :CODPACIENTE AND OLHO = :OLHO "
                       "ORDER BY DATA NULLS FIRST, HORA NULLS FIRST, CODIGO"),
        {{QStringLiteral("CODPACIENTE"), patientCode}, {QStringLiteral("OLHO"), eye}});
    QList<ExamSeriesRow> out;
    out.reserve(rows.size());
    for (const QVariantMap& r : rows) {
        ExamSeriesRow row;
        row.code = r.value(QStringLiteral("CODIGO")).toInt();
        row.date = r.value(QStringLiteral("DATA")).toDate();
        row.time = r.value(QStringLiteral("HORA")).toTime();
        row.type = r.value(QStringLiteral("TIPOEXAME")).toString().trimmed();
        row.confidence = r.value(QStringLiteral("INDCONF")).toDouble();
        row.ringCount = r.value(QStringLiteral("NUMANEL")).toInt();
        row.coneType = r.value(QStringLiteral("TIPOCONE")).toString().trimmed();
        out.append(row);
    }
    return out;
}

} // namespace lumetra
