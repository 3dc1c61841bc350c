#pragma once
/// \file
/// Patient records (PACIENTES). Statement errors reach the caller as fb::DbError.

#include "UfrmDataModule.h"

#include <QDate>

namespace lumetra {

/// The text columns a patient registration writes, in procedure order.
struct PacienteDados
{
    QString Nome, Rg, Cpf, Sexo, EstadoCivil, Conjuge, DataNascimento, Naturalidade, NaturalidadeEstado, Pai,
        Mae, Rua, Complemento, Bairro, Cidade, Estado, Cep, Fone, Celular, Convenio, Profissao, TipoSang;
};

class TDPacientes
{
public:
    explicit TDPacientes(TDMPrincipal& dm) : m_dm(dm) {}

    /// The new patient's code, from the insert itself.
    int InsertPacientes(const PacienteDados& p, const QDate& DtCadastro, int TotalExames);
    /// Leaves DTCADASTRO, TOTALEXAMES and ULTIMOEXAME as they are.
    void UpdatePacientesByCodigo(int Codigo, const PacienteDados& p);
    void DeletePacientesByCodigo(int Codigo);
    void UpdateExamesPacientesByCodigo(int Codigo, const QString& UltimoExame, int TotalExames);
    QString SelectNomePacienteByCodigo(int Codigo);
    /// The first patient with exactly this name; 0 when none.
    int SelectCodigoPacienteByNome(const QString& NomePac);
    int SelectTotalExamesByCodigo(int Codigo);
    int CountPacientes();
    /// Patients whose TOTALEXAMES is 0 (an empty TOTALEXAMES is not counted).
    int CountPacientesSemExames();
    int LastCodigoPacientes();

private:
    TDMPrincipal& m_dm;
};

} // namespace lumetra
