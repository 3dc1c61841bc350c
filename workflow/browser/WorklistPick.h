#pragma once
/// \file
/// The patient picker's "Lista de trabalho": the day's worklist entries for this workstation
/// (the query is export/worklist/Worklist.h), and what choosing one does. The entry finds its
/// patient by the worklist's Patient ID only (PACIENTES.IDLISTATRABALHO); a patient not yet
/// linked is registered, after asking, through the registration form with the entry's values
/// (and so through its own checks), and linked. The entry's study, accession number and
/// requested procedure then wait for the patient's next exam, which carries them into its
/// DICOM export.

#include "browser/PatientPicker.h"
#include "worklist/Worklist.h"

#include <QDialog>

class QDateEdit;
class QLabel;
class QPushButton;
class QTableWidget;

namespace lumetra {

/// Choosing the entry (the picker closes with the result). None when the user declined to
/// register the patient or the form was cancelled.
PickerResult pickWorklistEntry(TDMPrincipal& dm, BrowserLinks& links, const WorklistEntry& entry,
                               const QString& filterText, QWidget* parent);

/// "Lista de trabalho": the date, the entries, and why there are none.
class WorklistDialog : public QDialog
{
    Q_OBJECT
public:
    WorklistDialog(const TBIniSettings& settings, QWidget* parent = nullptr);

    /// Queries for the date shown (also done once when the dialog is shown).
    void query();
    const WorklistResult& result() const { return m_result; }
    /// The chosen entry, after accept().
    const WorklistEntry& chosen() const { return m_chosen; }
    QString statusText() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void choose();

    const TBIniSettings& m_settings;
    WorklistResult m_result;
    WorklistEntry m_chosen;
    bool m_queried = false;
    QDateEdit* m_date = nullptr;
    QTableWidget* m_table = nullptr;
    QLabel* m_status = nullptr;
    QPushButton* m_choose = nullptr;
};

} // namespace lumetra
