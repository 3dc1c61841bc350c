#pragma once
/// \file
/// The fields of the patient and doctor registrations: columns, captions, limits (the columns'
/// sizes) and the fixed lists with the letters they store.

#include "FormModel.h"

namespace lumetra {

/// How a registration window was opened; "Add" and "Atualiza" as the callers name them.
enum class RegistrationMode { Add, Atualiza };

namespace registration {

inline const QStringList kSexoChoices{QStringLiteral("Masculino"), QStringLiteral("Feminino")};
inline const QStringList kSexoStored{QStringLiteral("M"), QStringLiteral("F")};
inline const QStringList kEstadoCivilChoices{QStringLiteral("Casado(a)"), QStringLiteral("Solteiro(a)"),
                                             QStringLiteral("Divorciado(a)")};
inline const QStringList kEstadoCivilStored{QStringLiteral("C"), QStringLiteral("S"), QStringLiteral("D")};
/// Roraima is "RR"; a record stored with the old "RD" still shows it (see FormModel::choiceCaptions).
inline const QStringList kEstados{
    QStringLiteral("AC"), QStringLiteral("AL"), QStringLiteral("AM"), QStringLiteral("AP"),
    QStringLiteral("BA"), QStringLiteral("CE"), QStringLiteral("DF"), QStringLiteral("ES"),
    QStringLiteral("GO"), QStringLiteral("MA"), QStringLiteral("MG"), QStringLiteral("MS"),
    QStringLiteral("MT"), QStringLiteral("PA"), QStringLiteral("PB"), QStringLiteral("PE"),
    QStringLiteral("PI"), QStringLiteral("PR"), QStringLiteral("RR"), QStringLiteral("RJ"),
    QStringLiteral("RN"), QStringLiteral("RO"), QStringLiteral("RS"), QStringLiteral("SC"),
    QStringLiteral("SE"), QStringLiteral("SP"), QStringLiteral("TO")};
inline const QStringList kTiposSanguineos{QStringLiteral("AB+"), QStringLiteral("A+"),  QStringLiteral("B+"),
                                          QStringLiteral("O+"),  QStringLiteral("AB-"), QStringLiteral("A-"),
                                          QStringLiteral("B-"),  QStringLiteral("O-")};

/// The browser's doctor filter entries, which no doctor may be named.
inline const QString kFiltroTodos = QStringLiteral("*** Todos");
inline const QString kFiltroSemExames = QStringLiteral("*** Sem Exames");

/// The 22 data fields of a patient, tab "Informações Pessoais" then "Informações Residenciais",
/// in tab order.
QList<FormField> patientFields();
/// How many of patientFields() are on the first tab.
inline constexpr int kPatientPersonalFieldCount = 14;

/// The 20 data fields of a doctor, in tab order, the first tab's first.
QList<FormField> doctorFields();
inline constexpr int kDoctorPersonalFieldCount = 12;

} // namespace registration
} // namespace lumetra
