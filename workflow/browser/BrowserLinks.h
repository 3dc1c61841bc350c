#pragma once
/// \file
/// The windows the exam browser opens that live elsewhere: the patient registration form, the
/// new exam wizard (normal and orthokeratology), the report wizard and the map modules. The
/// program hands the browser one object; until a window exists, its entry says which function
/// is not yet available.

#include "browser/BrowserData.h"

#include "MapButtons.h"

#include <QString>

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
    /// The report wizard for the patient, modally.
    virtual void openReportWizard(int patientCode, QWidget* parent);
    /// A map button of the exam toolbar pressed with this exam selected.
    virtual void openMap(const MapButton& button, const SelectedExam& exam, QWidget* parent);

protected:
    /// "A função "name" ainda não está disponível nesta versão."
    static void notAvailable(const QString& function);
};

} // namespace lumetra
