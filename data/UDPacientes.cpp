#include "UDPacientes.h"

namespace lumetra {

namespace {

SqlParams pacienteParams(const PacienteDados& p)
{
    return {{QStringLiteral("Nome"), p.Nome},
            {QStringLiteral("Rg"), p.Rg},
            {QStringLiteral("CPF"), p.Cpf},
            {QStringLiteral("Sexo"), p.Sexo},
            {QStringLiteral("EstadoCivil"), p.EstadoCivil},
            {QStringLiteral("Conjuge"), p.Conjuge},
            {QStringLiteral("DataNascimento"), p.DataNascimento},
            {QStringLiteral("Naturalidade"), p.Naturalidade},
            {QStringLiteral("NaturalidadeEstado"), p.NaturalidadeEstado},
            {QStringLiteral("Pai"), p.Pai},
            {QStringLiteral("Mae"), p.Mae},
            {QStringLiteral("Rua"), p.Rua},
            {QStringLiteral("Complemento"), p.Complemento},
            {QStringLiteral("Bairro"), p.Bairro},
            {QStringLiteral("Cidade"), p.Cidade},
            {QStringLiteral("Estado"), p.Estado},
            {QStringLiteral("Cep"), p.Cep},
            {QStringLiteral("Fone"), p.Fone},
            {QStringLiteral("Celular"), p.Celular},
            {QStringLiteral("Convenio"), p.Convenio},
            {QStringLiteral("Profissao"), p.Profissao},
            {QStringLiteral("TipoSang"), p.TipoSang}};
}

} // namespace

int TDPacientes::InsertPacientes(const PacienteDados& p, const QDate& DtCadastro, int TotalExames)
{
    SqlParams params = pacienteParams(p);
    params.append({QStringLiteral("DtCadastro"), DtCadastro.isValid() ? QVariant(DtCadastro) : QVariant()});
    params.append({QStringLiteral("TotalExames"), TotalExames});
    return m_dm.executeInsert(
        QStringLiteral(
            "Execute Procedure InsertPacientes :Nome,:Rg,:CPF,:Sexo,:EstadoCivil,:Conjuge,"
            ":DataNascimento,:Naturalidade,:NaturalidadeEstado,:Pai,:Mae,:Rua,:Complemento,:Bairro,"
            ":Cidade,:Estado,:Cep,:Fone,:Celular,:Convenio,:Profissao,:TipoSang,:DtCadastro,:TotalExames"),
        params);
}

void TDPacientes::UpdatePacientesByCodigo(int Codigo, const PacienteDados& p)
{
    SqlParams params = pacienteParams(p);
    params.prepend({QStringLiteral("Codigo"), Codigo});
    m_dm.executeProcedure(
        QStringLiteral(
            "Execute Procedure UpdatePacientesByCodigo :Codigo,:Nome,:Rg,:CPF,:Sexo,:EstadoCivil,"
            ":Conjuge,:DataNascimento,:Naturalidade,:NaturalidadeEstado,:Pai,:Mae,:Rua,:Complemento,"
            ":Bairro,:Cidade,:Estado,:Cep,:Fone,:Celular,:Convenio,:Profissao,:TipoSang"),
        params, true);
}

void TDPacientes::DeletePacientesByCodigo(int Codigo)
{
    m_dm.executeProcedure(QStringLiteral("Execute Procedure DeletePacientesByCodigo :Codigo"),
                          {{QStringLiteral("Codigo"), Codigo}}, true);
}

void TDPacientes::UpdateExamesPacientesByCodigo(int Codigo, const QString& UltimoExame, int TotalExames)
{
    m_dm.executeProcedure(
        QStringLiteral("Execute Procedure UpdateExamesPacientesByCodigo :Codigo,:UltimoExame,:TotalExames"),
        {{QStringLiteral("Codigo"), Codigo},
         {QStringLiteral("UltimoExame"), UltimoExame},
         {QStringLiteral("TotalExames"), TotalExames}},
        true);
}

QString TDPacientes::SelectNomePacienteByCodigo(int Codigo)
{
    return m_dm
        .selectValue(QStringLiteral("SELECT Nome FROM Pacientes WHERE Pacientes.Codigo = :Codigo"),
                     {{QStringLiteral("Codigo"), Codigo}}, QStringLiteral("Nome"))
        .toString();
}

int TDPacientes::SelectCodigoPacienteByNome(const QString& NomePac)
{
    return m_dm
        .selectValue(QStringLiteral("SELECT * FROM Pacientes WHERE Pacientes.Nome = :NomePac"),
                     {{QStringLiteral("NomePac"), NomePac}}, QStringLiteral("Codigo"))
        .toInt();
}

int TDPacientes::SelectTotalExamesByCodigo(int Codigo)
{
    return m_dm
        .selectValue(QStringLiteral("SELECT * FROM Pacientes WHERE Pacientes.Codigo = :Codigo"),
                     {{QStringLiteral("Codigo"), Codigo}}, QStringLiteral("TotalExames"))
        .toInt();
}

int TDPacientes::CountPacientes()
{
    return m_dm.selectValue(QStringLiteral("SELECT COUNT(*) FROM Pacientes"), {}, QStringLiteral("COUNT"))
        .toInt();
}

int TDPacientes::CountPacientesSemExames()
{
    return m_dm
        .selectValue(
            QStringLiteral("SELECT COUNT(*) FROM Pacientes WHERE Pacientes.TotalExames=:TotalExames"),
            {{QStringLiteral("TotalExames"), 0}}, QStringLiteral("COUNT"))
        .toInt();
}

int TDPacientes::LastCodigoPacientes()
{
    return m_dm
        .selectValue(QStringLiteral("SELECT FIRST(1) GEN_ID(Codigo_Pacientes, 0) FROM Pacientes"), {},
                     QStringLiteral("GEN_ID"))
        .toInt();
}

} // namespace lumetra
