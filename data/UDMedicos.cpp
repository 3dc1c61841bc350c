#include "UDMedicos.h"

namespace lumetra {

namespace {

SqlParams medicoParams(const MedicoDados& m)
{
    return {{QStringLiteral("Nome"), m.Nome},
            {QStringLiteral("Rg"), m.Rg},
            {QStringLiteral("CPF"), m.Cpf},
            {QStringLiteral("Crm"), m.Crm},
            {QStringLiteral("Sexo"), m.Sexo},
            {QStringLiteral("EstadoCivil"), m.EstadoCivil},
            {QStringLiteral("Conjuge"), m.Conjuge},
            {QStringLiteral("DataNascimento"), m.DataNascimento},
            {QStringLiteral("Naturalidade"), m.Naturalidade},
            {QStringLiteral("NaturalidadeEstado"), m.NaturalidadeEstado},
            {QStringLiteral("Pai"), m.Pai},
            {QStringLiteral("Mae"), m.Mae},
            {QStringLiteral("Rua"), m.Rua},
            {QStringLiteral("Complemento"), m.Complemento},
            {QStringLiteral("Bairro"), m.Bairro},
            {QStringLiteral("Cidade"), m.Cidade},
            {QStringLiteral("Estado"), m.Estado},
            {QStringLiteral("Cep"), m.Cep},
            {QStringLiteral("Fone"), m.Fone},
            {QStringLiteral("Celular"), m.Celular}};
}

} // namespace

int TDMedicos::InsertMedicos(const MedicoDados& m)
{
    return m_dm.executeInsert(
        QStringLiteral(
            "Execute Procedure InsertMedicos :Nome,:Rg,:CPF,:Crm,:Sexo,:EstadoCivil,:Conjuge,"
            ":DataNascimento,:Naturalidade,:NaturalidadeEstado,:Pai,:Mae,:Rua,:Complemento,:Bairro,"
            ":Cidade,:Estado,:Cep,:Fone,:Celular"),
        medicoParams(m));
}

void TDMedicos::UpdateMedicosByCodigo(int Codigo, const MedicoDados& m)
{
    SqlParams params = medicoParams(m);
    params.prepend({QStringLiteral("Codigo"), Codigo});
    m_dm.executeProcedure(
        QStringLiteral(
            "Execute Procedure UpdateMedicosByCodigo :Codigo,:Nome,:Rg,:CPF,:Crm,:Sexo,:EstadoCivil,"
            ":Conjuge,:DataNascimento,:Naturalidade,:NaturalidadeEstado,:Pai,:Mae,:Rua,:Complemento,"
            ":Bairro,:Cidade,:Estado,:Cep,:Fone,:Celular"),
        params, true);
}

void TDMedicos::DeleteMedicosByCodigo(int Codigo)
{
    m_dm.executeProcedure(QStringLiteral("Execute Procedure DeleteMedicosByCodigo :Codigo"),
                          {{QStringLiteral("Codigo"), Codigo}}, true);
}

QString TDMedicos::SelectNomeMedicoByCodigo(int Codigo)
{
    return m_dm
        .selectValue(QStringLiteral("SELECT Nome FROM Medicos WHERE Medicos.Codigo=:Codigo"),
                     {{QStringLiteral("Codigo"), Codigo}}, QStringLiteral("Nome"))
        .toString();
}

int TDMedicos::SelectCodigoMedicoByNome(const QString& NomeMedico)
{
    return m_dm
        .selectValue(QStringLiteral("SELECT Codigo FROM Medicos WHERE Medicos.Nome=:NomeMedico"),
                     {{QStringLiteral("NomeMedico"), NomeMedico}}, QStringLiteral("Codigo"))
        .toInt();
}

int TDMedicos::CountMedicos()
{
    return m_dm.selectValue(QStringLiteral("SELECT COUNT(*) FROM Medicos"), {}, QStringLiteral("COUNT"))
        .toInt();
}

QList<CodeName> TDMedicos::SelectMedicosOrderByNome()
{
    QList<CodeName> doctors;
    for (const QVariantMap& row :
         m_dm.selectRecords(QStringLiteral("SELECT Codigo, Nome FROM Medicos ORDER BY Nome, Codigo"), {}))
        doctors.append(
            {row.value(QStringLiteral("CODIGO")).toInt(), row.value(QStringLiteral("NOME")).toString()});
    return doctors;
}

int TDMedicos::LastCodigoMedicos()
{
    return m_dm
        .selectValue(QStringLiteral("SELECT FIRST(1) GEN_ID(Codigo_Medicos, 0) FROM Medicos"), {},
                     QStringLiteral("GEN_ID"))
        .toInt();
}

void TDMedicos::OpenMedicos(bool open)
{
    if (open)
        m_dm.IBMedicos.open();
    else
        m_dm.IBMedicos.close();
}

} // namespace lumetra
