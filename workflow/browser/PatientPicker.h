#pragma once
/// \file
/// The patient picker's rules without widgets ("Cadastro de Paciente"): the incremental list
/// on the data module's patient search query, and what "Continuar" and a double click choose.
/// The chosen patient is always named by its code.

#include "browser/BrowserLinks.h"

namespace lumetra {

struct PickerResult
{
    enum Kind { None, Existing, Added };
    Kind kind = None;
    int patientCode = 0;
    /// The new exam wizard is to follow (after the picker has closed) when AUTOEXAME is on.
    bool openWizard = false;
};

class PatientPicker
{
public:
    PatientPicker(TDMPrincipal& dm, BrowserLinks& links, const QString& filterText);

    /// Lists the patients whose name starts with the text (all of them for an empty text).
    void search(const QString& typed);
    /// A row was clicked: answers its name (copied into the name box) and keeps its code, so
    /// that "Continuar" picks that very patient even when another has the same name.
    QString rowClicked();
    /// "Continuar": a clicked row still named in the box, else a patient of exactly that
    /// name, else the registration form in adding mode.
    PickerResult continueWith(const QString& typed, QWidget* parent);
    /// Double click on a row: that patient, with the wizard to follow.
    PickerResult chooseRow();

private:
    TDMPrincipal& m_dm;
    BrowserLinks& m_links;
    QString m_filterText;
    int m_clickedCode = 0;
    QString m_clickedName;
};

} // namespace lumetra
