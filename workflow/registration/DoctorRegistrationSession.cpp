#include "DoctorRegistrationSession.h"

#include "RegistrationQueries.h"

#include "MessageService.h"

namespace lumetra {

DoctorRegistrationSession::DoctorRegistrationSession(TDMPrincipal& dm) : m_dm(dm), m_doctor(dm) {}

void DoctorRegistrationSession::open(const QString& activeDoctor)
{
    m_dm.IBMedicos.open();
    if (!activeDoctor.isEmpty())
        m_dm.IBMedicos.locate({QStringLiteral("NOME")}, {activeDoctor}, Qt::CaseInsensitive);
    browse();
}

void DoctorRegistrationSession::close()
{
    m_dm.IBMedicos.close();
}

bool DoctorRegistrationSession::hasDoctors() const
{
    return m_dm.IBMedicos.isOpen() && !m_dm.IBMedicos.isEmpty();
}

int DoctorRegistrationSession::currentCodigo() const
{
    return hasDoctors() ? m_dm.IBMedicos.asInteger(QStringLiteral("CODIGO")) : 0;
}

DoctorControls DoctorRegistrationSession::controls() const
{
    DoctorControls c;
    if (m_state == DoctorState::Editing) {
        c.processo = true;
        c.atualizar = true;
        c.editable = true;
        c.processCaption = QStringLiteral("Cancelar");
        c.processHint = QStringLiteral("Cancelar inclusão ou alteração do registro");
        const bool adding = m_doctor.mode() == RegistrationMode::Add;
        c.codeCaption = adding ? QStringLiteral("Adicionando um novo médico") : QStringLiteral("Código:");
        c.codeVisible = !adding;
        return c;
    }
    const bool any = hasDoctors();
    c.navigation = true;
    c.adicionar = true;
    c.alterar = any;
    c.processo = any;
    c.localizar = any;
    c.processCaption = QStringLiteral("Excluir");
    c.processHint = QStringLiteral("Excluir o registro atual");
    c.codeCaption = any ? QStringLiteral("Código:") : QStringLiteral("Nenhum médico cadastrado!");
    c.codeVisible = any;
    return c;
}

void DoctorRegistrationSession::browse()
{
    m_state = DoctorState::Browsing;
    showCurrent();
}

void DoctorRegistrationSession::showCurrent()
{
    if (hasDoctors())
        m_doctor.prepareUpdate(m_dm.IBMedicos.record());
    else
        m_doctor.prepareAdd();
}

void DoctorRegistrationSession::move(Move where)
{
    if (m_state != DoctorState::Browsing || !hasDoctors())
        return;
    DataSet& t = m_dm.IBMedicos;
    switch (where) {
    case Move::First:
        t.first();
        break;
    case Move::Prior:
        t.prior();
        break;
    case Move::Next:
        t.next();
        break;
    case Move::Last:
        t.last();
        break;
    }
    showCurrent();
}

bool DoctorRegistrationSession::locate(int codigo)
{
    if (!m_dm.IBMedicos.isOpen())
        m_dm.IBMedicos.open();
    const bool found = m_dm.IBMedicos.locate({QStringLiteral("CODIGO")}, {codigo});
    if (m_state == DoctorState::Browsing)
        showCurrent();
    return found;
}

void DoctorRegistrationSession::adicionar()
{
    if (m_state != DoctorState::Browsing)
        return;
    m_state = DoctorState::Editing;
    m_doctor.prepareAdd();
}

void DoctorRegistrationSession::alterar()
{
    if (m_state != DoctorState::Browsing || !hasDoctors())
        return;
    m_state = DoctorState::Editing;
    m_doctor.prepareUpdate(m_dm.IBMedicos.record());
}

bool DoctorRegistrationSession::atualizar(QString* focus)
{
    if (m_state != DoctorState::Editing)
        return false;
    const std::optional<int> codigo = m_doctor.save(focus);
    if (!codigo)
        return false;
    // The commit reopened the table at its first row; the saved doctor is found by its code.
    if (!m_dm.IBMedicos.isOpen())
        m_dm.IBMedicos.open();
    m_dm.IBMedicos.locate({QStringLiteral("CODIGO")}, {*codigo});
    browse();
    return true;
}

void DoctorRegistrationSession::processo()
{
    if (m_state == DoctorState::Editing) {
        browse();
        return;
    }
    if (!hasDoctors())
        return;
    const int codigo = currentCodigo();
    const QString nome = m_dm.IBMedicos.asString(QStringLiteral("NOME"));
    if (registration::countExamesDoResponsavel(m_dm, codigo) > 0) {
        showMessage(QStringLiteral("Não é possível excluir o Dr(a) ") + nome + QStringLiteral(".") + u'\n' +
                        QStringLiteral("Para excluir é preciso excluir todos os pacientes vinculados."),
                    QStringLiteral("Informação"), MsgButtons::Ok, MsgIcon::Information);
        return;
    }
    if (showMessage(QStringLiteral("Deseja excluir o médico ") + nome + QStringLiteral("?"),
                    kDoctorDeleteCaption, MsgButtons::YesNo, MsgIcon::Question) != MsgAnswer::Yes)
        return;
    TDMedicos(m_dm).DeleteMedicosByCodigo(codigo);
    if (!m_dm.IBMedicos.isOpen())
        m_dm.IBMedicos.open();
    browse();
}

bool DoctorRegistrationSession::mayClose(QString* focus)
{
    if (m_state != DoctorState::Editing)
        return true;
    // Nothing typed since "Adicionar" or "Alterar": there is nothing to save or to lose.
    if (!m_doctor.form().isDirty()) {
        browse();
        return true;
    }
    switch (showMessage(kDoctorSaveQuestion, QStringLiteral("Informação"), MsgButtons::YesNoCancel,
                        MsgIcon::Question)) {
    case MsgAnswer::Yes:
        return atualizar(focus);
    case MsgAnswer::No:
        browse();
        return true;
    default: // Cancelar: back to the record as it is being edited
        return false;
    }
}

} // namespace lumetra
