#pragma once
/// \file
/// The patient registration without widgets: the working copy in "Add" or "Atualiza" mode,
/// its rules and messages, and the save through InsertPacientes / UpdatePacientesByCodigo.

#include "FormModel.h"
#include "RegistrationFields.h"
#include "RegistrationRules.h"

#include "UDPacientes.h"

#include <QDate>

#include <functional>
#include <optional>

namespace lumetra {

/// The patient a save wrote: the code (the new one after an insert) and the name stored.
struct SavedPatient
{
    int codigo = 0;
    QString nome;
};

inline const QString kPatientNameMissing = QStringLiteral("Digite o nome do paciente ...");

class PatientFormModel
{
public:
    explicit PatientFormModel(TDMPrincipal& dm);

    /// A new patient: "Solteiro(a)", the sex not yet known, and the name typed in the picker.
    void prepareAdd(const QString& typedName = {});
    /// The stored patient; false (and nothing prepared) when there is no such code.
    bool prepareUpdate(int codigo);

    RegistrationMode mode() const { return m_mode; }
    /// 0 while adding.
    int codigo() const { return m_codigo; }
    FormModel& form() { return m_form; }
    const FormModel& form() const { return m_form; }

    /// "Adicionando um novo paciente" while adding, "Código:" otherwise.
    QString codeCaption() const;
    bool codeVisible() const { return m_mode == RegistrationMode::Atualiza; }
    /// "RG" when the name already holds text, else "NOME".
    QString initialFocus() const;

    /// The 22 values the procedures take. While updating, a name left blank is the stored one.
    PacienteDados dados() const;

    /// Validates (showing the first problem), asks before adding a name that already exists,
    /// then writes and commits. Nothing when refused; `focus` then names the field to focus.
    std::optional<SavedPatient> save(QString* focus = nullptr);

    /// Today's date for the registration date (tests fix it).
    void setToday(std::function<QDate()> today) { m_today = std::move(today); }

private:
    void addRules();

    TDMPrincipal& m_dm;
    FormModel m_form;
    RegistrationMode m_mode = RegistrationMode::Add;
    int m_codigo = 0;
    std::function<QDate()> m_today = [] { return QDate::currentDate(); };
};

} // namespace lumetra
