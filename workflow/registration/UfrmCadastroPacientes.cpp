#include "UfrmCadastroPacientes.h"

#include "FormWidgets.h"

#include "HelpHook.h"
#include "MessageService.h"
#include "RegistrationFields.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace lumetra {

TfrmCadastroPacientes::TfrmCadastroPacientes(TDMPrincipal& dm, QWidget* parent) : QDialog(parent), m_model(dm)
{
    setObjectName(QStringLiteral("frmCadastroPacientes"));
    setWindowTitle(QStringLiteral("Cadastro de Pacientes"));

    const registration::CodeDisplay code = registration::makeCodeDisplay();
    m_lblCodigo = code.caption;
    m_edtCodigo = code.display;
    m_widgets = new FormWidgets(m_model.form(), this);
    m_tabs = registration::makeRegistrationTabs(*m_widgets, registration::kPatientPersonalFieldCount);

    auto* ok = registration::makeButton("sbtOk", QStringLiteral("&OK"),
                                        QStringLiteral("Confirmar os dados informados"));
    auto* cancelar = registration::makeButton("sbtCancelar", QStringLiteral("&Cancelar"),
                                              QStringLiteral("Cancelar alteração do registro"));
    auto* ajuda = registration::makeButton("sbtAjuda", QStringLiteral("A&juda"),
                                           QStringLiteral("Ajuda sobre o Cadastro de Pacientes"));
    connect(ok, &QPushButton::clicked, this, &TfrmCadastroPacientes::sbtOkClick);
    connect(cancelar, &QPushButton::clicked, this, &TfrmCadastroPacientes::sbtCancelarClick);
    connect(ajuda, &QPushButton::clicked, this, [] { showHelp(kPatientHelpContext); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancelar);
    buttons->addWidget(ajuda);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(code.row);
    layout->addWidget(m_tabs);
    layout->addLayout(buttons);
    // Wide enough for a whole 50-character name and both tab captions.
    setMinimumWidth(600);

    DesabilitaEdicao();
    showPrepared();
}

TfrmCadastroPacientes::~TfrmCadastroPacientes() = default;

void TfrmCadastroPacientes::prepareAdd(const QString& typedName)
{
    m_model.prepareAdd(typedName);
    m_saved.reset();
    showPrepared();
    HabilitaEdicao();
}

bool TfrmCadastroPacientes::prepareUpdate(int codigo)
{
    if (!m_model.prepareUpdate(codigo))
        return false;
    m_saved.reset();
    showPrepared();
    HabilitaEdicao();
    return true;
}

void TfrmCadastroPacientes::showPrepared()
{
    m_lblCodigo->setText(m_model.codeCaption());
    m_edtCodigo->setVisible(m_model.codeVisible());
    m_edtCodigo->setText(m_model.codigo() > 0 ? QString::number(m_model.codigo()) : QString());
    m_widgets->refresh();
    m_tabs->setCurrentIndex(0);
}

void TfrmCadastroPacientes::HabilitaEdicao()
{
    m_widgets->setEditable(true);
}

void TfrmCadastroPacientes::DesabilitaEdicao()
{
    m_widgets->setEditable(false);
}

void TfrmCadastroPacientes::focusField(const QString& column)
{
    if (!column.isEmpty())
        m_widgets->focus(column);
}

void TfrmCadastroPacientes::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    focusField(m_model.initialFocus());
}

void TfrmCadastroPacientes::sbtOkClick()
{
    QString focus;
    const std::optional<SavedPatient> saved = m_model.save(&focus);
    if (!saved) {
        focusField(focus);
        return;
    }
    m_saved = saved;
    showPrepared();
    DesabilitaEdicao();
    accept();
}

void TfrmCadastroPacientes::sbtCancelarClick()
{
    reject();
}

void TfrmCadastroPacientes::reject()
{
    // Every way out but OK comes here: Cancelar, Esc and the title bar's close button.
    if (m_model.form().isDirty()) {
        switch (showMessage(QStringLiteral("Deseja salvar as alterações?"), QStringLiteral("Informação"),
                            MsgButtons::YesNoCancel, MsgIcon::Question)) {
        case MsgAnswer::Yes:
            sbtOkClick();
            return;
        case MsgAnswer::No:
            break;
        default:
            return;
        }
    }
    m_model.form().cancel();
    DesabilitaEdicao();
    QDialog::reject();
}

void TfrmCadastroPacientes::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1) {
        showHelp(kPatientHelpContext);
        return;
    }
    QDialog::keyPressEvent(event);
}

void fillPatientValues(PatientFormModel& model, const QMap<QString, QString>& values)
{
    for (auto it = values.begin(); it != values.end(); ++it)
        if (it.key() == QLatin1String("SEXO")) {
            if (const int i = int(registration::kSexoStored.indexOf(it.value())); i >= 0)
                model.form().setChoice(it.key(), i);
        } else {
            model.form().setText(it.key(), it.value());
        }
}

std::optional<SavedPatient> editPatient(TDMPrincipal& dm, RegistrationMode mode, int codigo,
                                        const QString& typedName, QWidget* parent,
                                        const QMap<QString, QString>& values)
{
    TfrmCadastroPacientes form(dm, parent);
    if (mode == RegistrationMode::Add) {
        form.prepareAdd(typedName);
        fillPatientValues(form.model(), values);
    } else if (!form.prepareUpdate(codigo))
        return std::nullopt;
    form.exec();
    return form.saved();
}

} // namespace lumetra
