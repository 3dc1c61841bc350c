#pragma once
/// \file
/// The statements of the registration windows that the record-access units do not have. Each
/// runs on a data set of its own in the data module's transaction, with typed text bound as a
/// parameter. Statement errors reach the caller as fb::DbError.

#include "UfrmDataModule.h"

#include <QVariantMap>

#include <optional>

namespace lumetra::registration {

/// The patient's whole row, keyed by column name; nothing when there is no such patient.
std::optional<QVariantMap> selectPacienteRecord(TDMPrincipal& dm, int codigo);

struct NamedRecord
{
    int codigo = 0;
    QString nome;
    QString rg;
    int exames = 0; ///< exams of the patient, or exams the doctor is responsible for
};

/// Patients whose name equals `nome` ignoring case, in code order.
QList<NamedRecord> pacientesComNome(TDMPrincipal& dm, const QString& nome);

/// Exams that name the doctor as responsible.
int countExamesDoResponsavel(TDMPrincipal& dm, int codMedico);

/// Every patient (every doctor), ordered by name then code, with their exam counts.
QList<NamedRecord> listPacientes(TDMPrincipal& dm);
QList<NamedRecord> listMedicos(TDMPrincipal& dm);

} // namespace lumetra::registration
