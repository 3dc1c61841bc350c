#pragma once
/// \file
/// The link between a registered patient and the scheduling system's Patient ID
/// (PACIENTES.IDLISTATRABALHO). A worklist entry finds its patient by this column only, never
/// by the system's own patient code or by name.

#include <QString>

namespace lumetra {

class TDMPrincipal;

/// The patient linked to this worklist Patient ID; 0 when none (the lowest code should two be).
int findWorklistPatient(TDMPrincipal& dm, const QString& worklistPatientId);
/// Links the patient to the Patient ID, committed. Throws fb::DbError.
void linkWorklistPatient(TDMPrincipal& dm, int patientCode, const QString& worklistPatientId);

} // namespace lumetra
