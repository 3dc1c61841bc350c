#pragma once
/// \file
/// The doctor search "Assistente de Consulta": by name, RG, CPF or CRM; a double click on a
/// result chooses that doctor and closes the window with OK.

#include "DoctorSearch.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace lumetra {

class TfrmConsultaMedicos : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmConsultaMedicos(TDMPrincipal& dm, QWidget* parent = nullptr);

    /// The doctor chosen by a double click; 0 when none was.
    int chosenCodigo() const { return m_chosen; }

    /// "Localizar": fills the result list.
    void sbtLocalizarClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void choose(QTreeWidgetItem* item);

    TDMPrincipal& m_dm;
    QComboBox* m_cmbConsultar = nullptr;
    QLineEdit* m_edtPesquisa = nullptr;
    QPushButton* m_sbtLocalizar = nullptr;
    QTreeWidget* m_lvResultado = nullptr;
    int m_chosen = 0;
};

} // namespace lumetra
