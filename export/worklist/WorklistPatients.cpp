#include "worklist/WorklistPatients.h"

#include "UfrmDataModule.h"

namespace lumetra {

int findWorklistPatient(TDMPrincipal& dm, const QString& worklistPatientId)
{
    const QString id = worklistPatientId.trimmed();
    if (id.isEmpty())
        return 0;
    return dm
        .selectValue(
            QStringLiteral("SELECT MIN(CODIGO) AS CODIGO FROM PACIENTES WHERE IDLISTATRABALHO = :ID"),
            {{QStringLiteral("ID"), id.left(64)}}, QStringLiteral("CODIGO"))
        .toInt();
}

void linkWorklistPatient(TDMPrincipal& dm, int patientCode, const QString& worklistPatientId)
{
    dm.executeProcedure(QStringLiteral("UPDATE PACIENTES SET IDLISTATRABALHO = :ID WHERE CODIGO = :CODIGO"),
                        {{QStringLiteral("ID"), worklistPatientId.trimmed().left(64)},
                         {QStringLiteral("CODIGO"), patientCode}},
                        true);
}

} // namespace lumetra
