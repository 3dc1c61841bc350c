#pragma once
/// \file
/// The doctor search ("Assistente de Consulta") without widgets: the column searched comes
/// from a constant per choice, the typed text is folded to upper case (accented letters too)
/// and bound as a "contains" pattern with its wildcards escaped.

#include "UDMedicos.h"

#include <QList>
#include <QStringList>

namespace lumetra {

/// The choices of "Consultar por:", in the order shown.
enum class DoctorSearchBy { Nome, Rg, Cpf, Crm };

inline const QStringList kDoctorSearchChoices{QStringLiteral("Nome"), QStringLiteral("RG"),
                                              QStringLiteral("CPF"), QStringLiteral("CRM")};

/// Code and name of the doctors whose chosen column contains the typed text (ignoring case),
/// ordered by name.
QList<CodeName> searchDoctors(TDMPrincipal& dm, DoctorSearchBy by, const QString& typed);

} // namespace lumetra
