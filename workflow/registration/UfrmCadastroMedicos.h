#pragma once
/// \file
/// The doctor registration window "Cadastro de Médicos": browses the doctors one at a time and
/// adds, edits and deletes them through DoctorRegistrationSession.

#include "DoctorRegistrationSession.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace lumetra {

class FormWidgets;

inline constexpr int kDoctorHelpContext = 4;

class TfrmCadastroMedicos : public QDialog
{
    Q_OBJECT
public:
    /// `activeDoctor`: the doctor shown first (setting CLINICA/MEDICOATIVO).
    TfrmCadastroMedicos(TDMPrincipal& dm, const QString& activeDoctor = {}, QWidget* parent = nullptr);
    ~TfrmCadastroMedicos() override;

    DoctorRegistrationSession& session() { return m_session; }

    void sbtAddClick();
    void sbtAlterarClick();
    void sbtAtualizarClick();
    void sbtDelClick();
    void sbtFindClick();

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    /// Session → widgets.
    void refresh();
    void focusField(const QString& column);

    TDMPrincipal& m_dm;
    DoctorRegistrationSession m_session;
    QString m_activeDoctor;
    bool m_opened = false;
    FormWidgets* m_widgets = nullptr;
    QLabel* m_lblCodigo = nullptr;
    QLineEdit* m_edtCodigo = nullptr;
    QTabWidget* m_tabs = nullptr;
    QPushButton* m_sbtAdd = nullptr;
    QPushButton* m_sbtAlterar = nullptr;
    QPushButton* m_sbtDel = nullptr;
    QPushButton* m_sbtAtualizar = nullptr;
    QPushButton* m_sbtFind = nullptr;
    QList<QPushButton*> m_navigation;
};

} // namespace lumetra
