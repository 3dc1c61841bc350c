#pragma once
/// \file
/// Doctor records (MEDICOS). Statement errors reach the caller as fb::DbError.

#include "UfrmDataModule.h"

namespace lumetra {

/// The twenty text columns of a doctor, in procedure order.
struct MedicoDados
{
    QString Nome, Rg, Cpf, Crm, Sexo, EstadoCivil, Conjuge, DataNascimento, Naturalidade, NaturalidadeEstado,
        Pai, Mae, Rua, Complemento, Bairro, Cidade, Estado, Cep, Fone, Celular;
};

class TDMedicos
{
public:
    explicit TDMedicos(TDMPrincipal& dm) : m_dm(dm) {}

    /// The new doctor's code, from the insert itself.
    int InsertMedicos(const MedicoDados& m);
    void UpdateMedicosByCodigo(int Codigo, const MedicoDados& m);
    void DeleteMedicosByCodigo(int Codigo);
    /// Empty text when there is no such doctor.
    QString SelectNomeMedicoByCodigo(int Codigo);
    /// The first doctor with exactly this name; 0 when none.
    int SelectCodigoMedicoByNome(const QString& NomeMedico);
    int CountMedicos();
    /// Every doctor's code and name, ordered by name (then code).
    QList<CodeName> SelectMedicosOrderByNome();
    /// The generator's current value; 0 while the table is empty.
    int LastCodigoMedicos();
    void OpenMedicos(bool open);

private:
    TDMPrincipal& m_dm;
};

} // namespace lumetra
