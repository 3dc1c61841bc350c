#pragma once
/// \file
/// One doctor's working copy without widgets: its rules and messages (a name that is required,
/// unique ignoring case and accents, and none of the browser's filter entries) and the save
/// through InsertMedicos / UpdateMedicosByCodigo.

#include "FormModel.h"
#include "RegistrationFields.h"

#include "UDMedicos.h"

#include <QDate>

#include <functional>
#include <optional>

namespace lumetra {

inline const QString kDoctorNameMissing = QStringLiteral("Campo NOME é obrigatório!");

class DoctorFormModel
{
public:
    explicit DoctorFormModel(TDMPrincipal& dm);

    /// A new doctor: "Solteiro(a)", the sex not yet known.
    void prepareAdd();
    /// The doctor of the record (DataSet::record() of the doctor table).
    void prepareUpdate(const QVariantMap& record);

    RegistrationMode mode() const { return m_mode; }
    int codigo() const { return m_codigo; }
    FormModel& form() { return m_form; }
    const FormModel& form() const { return m_form; }

    MedicoDados dados() const;

    /// Today's date for the birth-date check (tests fix it).
    void setToday(std::function<QDate()> today) { m_today = std::move(today); }

    /// Validates (showing the first problem; `focus` names its field), then writes and commits.
    /// The doctor's code (the new one after an insert); nothing when refused.
    std::optional<int> save(QString* focus = nullptr);

private:
    TDMPrincipal& m_dm;
    FormModel m_form;
    RegistrationMode m_mode = RegistrationMode::Add;
    int m_codigo = 0;
    std::function<QDate()> m_today = [] { return QDate::currentDate(); };
};

/// A name as doctors' names are compared: upper case, accents dropped, blanks collapsed.
QString doctorNameKey(const QString& name);

} // namespace lumetra
