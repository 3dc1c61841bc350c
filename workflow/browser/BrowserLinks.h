#pragma once
/// \file
/// The windows the exam browser opens that live elsewhere: the patient registration form, the
/// new exam wizard (normal and orthokeratology), the report wizard and the map modules. The
/// program hands the browser one object; until a window exists, its entry says which function
/// is not yet available.

#include "browser/BrowserData.h"

#include "MapButtons.h"

#include "worklist/ExamStudy.h"

#include <QMap>
#include <QString>

#include <utility>

class QWidget;

namespace lumetra {

/// What the registration form is opened for.
struct PatientFormRequest
{
    enum Mode { Add, Atualiza };
    Mode mode = Add;
    int patientCode = 0;      ///< Atualiza: the patient edited
    QString name;             ///< Add: the name typed in the picker
    QString doctorFilterText; ///< Add: the browser's doctor filter text
    /// Add: further values to fill in (column -> stored value), e.g. from a worklist entry.
    QMap<QString, QString> values;
};

class BrowserLinks
{
public:
    virtual ~BrowserLinks() = default;

    /// The registration form, modally. Answers the code of the patient added or edited, 0
    /// when the form was cancelled.
    virtual int openPatientForm(const PatientFormRequest& request, QWidget* parent);
    /// The new exam wizard for the patient (orto: the orthokeratology capture), modally.
    virtual void openNewExam(int patientCode, bool orto, QWidget* parent);
    /// The report wizard for the patient, modally; examCode is the selected exam, whose
    /// responsible doctor is the browser's doctor filter when "Laudo" is enabled.
    virtual void openReportWizard(int patientCode, int examCode, QWidget* parent);
    /// A map button of the exam toolbar pressed with this exam selected.
    virtual void openMap(const MapButton& button, const SelectedExam& exam, QWidget* parent);

    /// A worklist entry chosen for the patient: its study waits for the patient's next exam.
    void setWorklistStudy(int patientCode, const ExamStudy& study)
    {
        m_studyPatient = patientCode;
        m_study = study;
    }
    /// The study waiting for this patient (once), empty otherwise.
    ExamStudy takeWorklistStudy(int patientCode)
    {
        if (patientCode != m_studyPatient)
            return {};
        m_studyPatient = 0;
        return std::exchange(m_study, ExamStudy{});
    }

protected:
    /// "A função "name" ainda não está disponível nesta versão."
    static void notAvailable(const QString& function);

private:
    int m_studyPatient = 0;
    ExamStudy m_study;
};

} // namespace lumetra
