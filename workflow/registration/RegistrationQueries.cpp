#include "RegistrationQueries.h"

namespace lumetra::registration {

namespace {

QList<NamedRecord> readNamedRecords(DataSet& q)
{
    QList<NamedRecord> rows;
    for (; !q.eof(); q.next())
        rows.append(
            NamedRecord{q.asInteger(QStringLiteral("CODIGO")), q.asString(QStringLiteral("NOME")),
                        q.asString(QStringLiteral("RG")),
                        q.hasField(QStringLiteral("EXAMES")) ? q.asInteger(QStringLiteral("EXAMES")) : 0});
    q.close();
    return rows;
}

} // namespace

std::optional<QVariantMap> selectPacienteRecord(TDMPrincipal& dm, int codigo)
{
    DataSet q(dm.IBTransaction);
    q.setSql(QStringLiteral("SELECT * FROM PACIENTES WHERE CODIGO = :Codigo"));
    q.setParam(QStringLiteral("Codigo"), codigo);
    q.open();
    if (q.eof())
        return std::nullopt;
    QVariantMap record = q.record();
    q.close();
    return record;
}

QList<NamedRecord> pacientesComNome(TDMPrincipal& dm, const QString& nome)
{
    DataSet q(dm.IBTransaction);
    q.setSql(QStringLiteral("SELECT CODIGO, NOME, RG FROM PACIENTES "
                            "WHERE UPPER(NOME) = UPPER(CAST(:Nome AS VARCHAR(50))) ORDER BY CODIGO"));
    q.setParam(QStringLiteral("Nome"), nome.left(50));
    q.open();
    return readNamedRecords(q);
}

int countExamesDoResponsavel(TDMPrincipal& dm, int codMedico)
{
    return dm
        .selectValue(QStringLiteral("SELECT COUNT(*) FROM Exames WHERE Exames.CodResp=:CodMed"),
                     {{QStringLiteral("CodMed"), codMedico}}, QStringLiteral("COUNT"))
        .toInt();
}

QList<NamedRecord> listPacientes(TDMPrincipal& dm)
{
    DataSet q(dm.IBTransaction);
    q.setSql(QStringLiteral("SELECT P.CODIGO, P.NOME, P.RG, "
                            "(SELECT COUNT(*) FROM EXAMES E WHERE E.CODPACIENTE = P.CODIGO) AS EXAMES "
                            "FROM PACIENTES P ORDER BY P.NOME, P.CODIGO"));
    q.open();
    return readNamedRecords(q);
}

QList<NamedRecord> listMedicos(TDMPrincipal& dm)
{
    DataSet q(dm.IBTransaction);
    q.setSql(QStringLiteral("SELECT M.CODIGO, M.NOME, M.RG, "
                            "(SELECT COUNT(*) FROM EXAMES E WHERE E.CODRESP = M.CODIGO) AS EXAMES "
                            "FROM MEDICOS M ORDER BY M.NOME, M.CODIGO"));
    q.open();
    return readNamedRecords(q);
}

} // namespace lumetra::registration
