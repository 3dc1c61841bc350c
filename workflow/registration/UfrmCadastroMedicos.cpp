#include "UfrmCadastroMedicos.h"

#include "FormWidgets.h"
#include "UfrmConsultaMedicos.h"

#include "HelpHook.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace lumetra {

TfrmCadastroMedicos::TfrmCadastroMedicos(TDMPrincipal& dm, const QString& activeDoctor, QWidget* parent)
    : QDialog(parent), m_dm(dm), m_session(dm), m_activeDoctor(activeDoctor)
{
    setObjectName(QStringLiteral("frmCadastroMedicos"));
    setWindowTitle(QStringLiteral("Cadastro de Médicos"));

    auto* toolbar = new QHBoxLayout;
    auto add = [&](const char* name, const QString& caption, const QString& hint) {
        QPushButton* b = registration::makeButton(name, caption, hint);
        toolbar->addWidget(b);
        return b;
    };
    m_sbtAdd = add("sbtAdd", QStringLiteral("&Adicionar"), QStringLiteral("Novo registro"));
    m_sbtAlterar =
        add("sbtAlterar", QStringLiteral("A&lterar"), QStringLiteral("Alterar dados do registro atual"));
    m_sbtDel = add("sbtDel", QStringLiteral("Excluir"), QStringLiteral("Excluir o registro atual"));
    m_sbtAtualizar =
        add("sbtAtualizar", QStringLiteral("A&tualizar"), QStringLiteral("Gravar os dados informados"));
    m_sbtFind =
        add("sbtFind", QStringLiteral("L&ocalizar"), QStringLiteral("Pesquisar e localizar registro"));
    toolbar->addSpacing(12);
    const struct
    {
        const char* name;
        const char* caption;
        const char* hint;
        DoctorRegistrationSession::Move move;
    } moves[] = {{"sbtPrimeiro", "|<", "Primeiro registro", DoctorRegistrationSession::Move::First},
                 {"sbtAnterior", "<", "Registro anterior", DoctorRegistrationSession::Move::Prior},
                 {"sbtProximo", ">", "Próximo registro", DoctorRegistrationSession::Move::Next},
                 {"sbtUltimo", ">|", "Último registro", DoctorRegistrationSession::Move::Last}};
    for (const auto& m : moves) {
        QPushButton* b = add(m.name, QString::fromUtf8(m.caption), QString::fromUtf8(m.hint));
        b->setMaximumWidth(36);
        const DoctorRegistrationSession::Move move = m.move;
        connect(b, &QPushButton::clicked, this, [this, move] {
            m_session.move(move);
            refresh();
        });
        m_navigation.append(b);
    }
    toolbar->addStretch();
    QPushButton* ajuda =
        add("sbtAjuda", QStringLiteral("A&juda"), QStringLiteral("Ajuda sobre o Cadastro de Médicos"));
    QPushButton* fechar =
        add("sbtFechar", QStringLiteral("&Fechar"), QStringLiteral("Fechar o cadastro de médicos"));
    connect(m_sbtAdd, &QPushButton::clicked, this, &TfrmCadastroMedicos::sbtAddClick);
    connect(m_sbtAlterar, &QPushButton::clicked, this, &TfrmCadastroMedicos::sbtAlterarClick);
    connect(m_sbtDel, &QPushButton::clicked, this, &TfrmCadastroMedicos::sbtDelClick);
    connect(m_sbtAtualizar, &QPushButton::clicked, this, &TfrmCadastroMedicos::sbtAtualizarClick);
    connect(m_sbtFind, &QPushButton::clicked, this, &TfrmCadastroMedicos::sbtFindClick);
    connect(ajuda, &QPushButton::clicked, this, [] { showHelp(kDoctorHelpContext); });
    connect(fechar, &QPushButton::clicked, this, &TfrmCadastroMedicos::reject);

    const registration::CodeDisplay code = registration::makeCodeDisplay();
    m_lblCodigo = code.caption;
    m_edtCodigo = code.display;
    m_widgets = new FormWidgets(m_session.doctor().form(), this);
    m_tabs = registration::makeRegistrationTabs(*m_widgets, registration::kDoctorPersonalFieldCount);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(toolbar);
    layout->addLayout(code.row);
    layout->addWidget(m_tabs);
    refresh();
}

TfrmCadastroMedicos::~TfrmCadastroMedicos()
{
    if (m_opened)
        m_session.close();
}

void TfrmCadastroMedicos::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!m_opened) {
        m_opened = true;
        m_session.open(m_activeDoctor);
        refresh();
    }
}

void TfrmCadastroMedicos::refresh()
{
    const DoctorControls c = m_session.controls();
    for (QPushButton* b : m_navigation)
        b->setEnabled(c.navigation);
    m_sbtAdd->setEnabled(c.adicionar);
    m_sbtAlterar->setEnabled(c.alterar);
    m_sbtDel->setEnabled(c.processo);
    // Alt plus the underlined letter, which Qt sends only to an enabled button.
    m_sbtDel->setText(u'&' + c.processCaption);
    m_sbtDel->setToolTip(c.processHint);
    m_sbtAtualizar->setEnabled(c.atualizar);
    m_sbtFind->setEnabled(c.localizar);
    m_lblCodigo->setText(c.codeCaption);
    m_edtCodigo->setVisible(c.codeVisible);
    const int codigo = m_session.doctor().codigo();
    m_edtCodigo->setText(codigo > 0 ? QString::number(codigo) : QString());
    m_widgets->refresh();
    m_widgets->setEditable(c.editable);
}

void TfrmCadastroMedicos::focusField(const QString& column)
{
    if (!column.isEmpty())
        m_widgets->focus(column);
}

void TfrmCadastroMedicos::sbtAddClick()
{
    m_session.adicionar();
    refresh();
    focusField(QStringLiteral("NOME"));
}

void TfrmCadastroMedicos::sbtAlterarClick()
{
    m_session.alterar();
    refresh();
    focusField(QStringLiteral("NOME"));
}

void TfrmCadastroMedicos::sbtAtualizarClick()
{
    QString focus;
    const bool saved = m_session.atualizar(&focus);
    refresh();
    if (saved) {
        m_tabs->setCurrentIndex(0);
        focusField(QStringLiteral("NOME"));
    } else {
        focusField(focus);
    }
}

void TfrmCadastroMedicos::sbtDelClick()
{
    m_session.processo();
    refresh();
}

void TfrmCadastroMedicos::sbtFindClick()
{
    if (!m_session.controls().localizar)
        return;
    TfrmConsultaMedicos search(m_dm, this);
    if (search.exec() == QDialog::Accepted && search.chosenCodigo() > 0)
        m_session.locate(search.chosenCodigo());
    refresh();
}

void TfrmCadastroMedicos::reject()
{
    // Fechar, Esc and the title bar all come here.
    QString focus;
    if (!m_session.mayClose(&focus)) {
        refresh();
        focusField(focus);
        return;
    }
    refresh();
    QDialog::reject();
}

void TfrmCadastroMedicos::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1) {
        showHelp(kDoctorHelpContext);
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace lumetra
