#pragma once
/// \file
/// The patient registration window "Cadastro de Pacientes": one patient's record on two tabs,
/// opened modally in "Add" or "Atualiza" mode. The record is a working copy (PatientFormModel);
/// OK writes it through the stored procedures, every other way out asks first when it changed.

#include "PatientFormModel.h"

#include <QDialog>

#include <QMap>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace lumetra {

class FormWidgets;

inline constexpr int kPatientHelpContext = 6;

class TfrmCadastroPacientes : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmCadastroPacientes(TDMPrincipal& dm, QWidget* parent = nullptr);
    ~TfrmCadastroPacientes() override;

    /// A new patient with the name typed in the picker.
    void prepareAdd(const QString& typedName = {});
    /// The stored patient; false when there is no such code.
    bool prepareUpdate(int codigo);

    /// Data fields editable / read-only.
    void HabilitaEdicao();
    void DesabilitaEdicao();

    PatientFormModel& model() { return m_model; }
    /// What OK wrote; nothing while not saved.
    std::optional<SavedPatient> saved() const { return m_saved; }

    void sbtOkClick();
    void sbtCancelarClick();

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void showPrepared();
    void focusField(const QString& column);

    PatientFormModel m_model;
    FormWidgets* m_widgets = nullptr;
    QLabel* m_lblCodigo = nullptr;
    QLineEdit* m_edtCodigo = nullptr;
    QTabWidget* m_tabs = nullptr;
    std::optional<SavedPatient> m_saved;
};

/// The patient form for the picker and the browser: opens it modally in `mode` ("Add" with
/// the typed name, "Atualiza" for the patient `codigo`) and answers the code and name it
/// saved, or nothing when the user left without saving (or the code does not exist).
/// Fills further fields of a patient being added (column -> stored value; a choice takes its
/// stored value), as a worklist entry gives them.
void fillPatientValues(PatientFormModel& model, const QMap<QString, QString>& values);

/// values: adding, further fields filled in before the form is shown (column -> stored value;
/// a choice takes its stored value).
std::optional<SavedPatient> editPatient(TDMPrincipal& dm, RegistrationMode mode, int codigo,
                                        const QString& typedName = {}, QWidget* parent = nullptr,
                                        const QMap<QString, QString>& values = {});

} // namespace lumetra
