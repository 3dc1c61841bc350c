#pragma once
/// \file
/// The patient picker window `TfrmNovoPaciente` ("Cadastro de Paciente"), opened by the
/// browser's "Novo Paciente". It only chooses; the browser selects the chosen patient and opens
/// the wizard once the picker has closed.

#include "browser/PatientPicker.h"

#include "GridAdapter.h"

#include <QDialog>

#include <memory>

class QLineEdit;
class QPushButton;
class QTableView;

namespace lumetra {

class TfrmNovoPaciente : public QDialog
{
    Q_OBJECT
public:
    TfrmNovoPaciente(TDMPrincipal& dm, BrowserLinks& links, const QString& filterText,
                     QWidget* parent = nullptr);
    ~TfrmNovoPaciente() override;

    PickerResult result() const { return m_result; }
    void Button1Click(); ///< "Continuar"

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TDMPrincipal& m_dm;
    PatientPicker m_picker;
    std::unique_ptr<GridAdapter> m_grid;
    PickerResult m_result;
    QLineEdit* edtNomePac = nullptr;
    QTableView* DBGrid1 = nullptr;
    QPushButton* sButton7 = nullptr;
    QPushButton* sButton1 = nullptr;
};

} // namespace lumetra
