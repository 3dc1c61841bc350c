#include "browser/BrowserSession.h"

namespace lumetra {

bool commandEnabled(const BrowserState& s, BrowserCommand command)
{
    const bool examples = s.modoExemplos;
    const bool search = s.searchOpen;
    const bool patient = s.patientCode != 0;
    switch (command) {
    case BrowserCommand::NovoExamePaciente:
    case BrowserCommand::OrtoPaciente:
        return !examples && !search;
    case BrowserCommand::NovoPaciente:
        return !examples && !search;
    case BrowserCommand::EditarPaciente:
    case BrowserCommand::ExcluirPaciente:
        return !examples && !search && patient;
    case BrowserCommand::LocalizarPaciente:
    case BrowserCommand::BuscaAvancada:
        return !examples;
    case BrowserCommand::NovoExameExame:
    case BrowserCommand::OrtoExame:
        return !examples && !search && patient;
    case BrowserCommand::ExcluirExame:
        return !examples && !search && s.exameSelecionado;
    case BrowserCommand::Laudo:
        // The report is the responsible doctor's: only under that doctor's filter.
        return !examples && !search && s.exameSelecionado && !s.selectedExamDoctor.isEmpty() &&
               s.selectedExamDoctor == s.filterText;
    case BrowserCommand::Evolucao:
        return !examples && !search && patient && s.examCount > 0;
    case BrowserCommand::OrdemCriacao:
    case BrowserCommand::OrdemAlfa:
        return !examples;
    }
    return false;
}

QString disabledReason(const BrowserState& s, BrowserCommand command)
{
    if (commandEnabled(s, command))
        return {};
    if (s.modoExemplos)
        return QStringLiteral("Indisponível na página \"Exemplos\": volte à página \"Pacientes\".");
    const bool toggle = command == BrowserCommand::LocalizarPaciente ||
                        command == BrowserCommand::BuscaAvancada || command == BrowserCommand::OrdemAlfa ||
                        command == BrowserCommand::OrdemCriacao;
    if (s.searchOpen && !toggle)
        return QStringLiteral("Indisponível durante a busca: feche \"Localizar Paciente\" (Esc).");
    switch (command) {
    case BrowserCommand::EditarPaciente:
    case BrowserCommand::ExcluirPaciente:
    case BrowserCommand::NovoExameExame:
    case BrowserCommand::OrtoExame:
        return QStringLiteral("Nenhum paciente na lista: cadastre um paciente (Ctrl + N) ou escolha outro "
                              "filtro de médicos.");
    case BrowserCommand::ExcluirExame:
        return QStringLiteral("Selecione na lista o exame a excluir.");
    case BrowserCommand::Evolucao:
        return QStringLiteral(
            "O paciente ainda não tem exames: a evolução compara os exames de um olho ao longo "
            "do tempo.");
    case BrowserCommand::Laudo:
        if (!s.exameSelecionado)
            return QStringLiteral("Selecione na lista o exame do laudo.");
        return QStringLiteral("O laudo é gerado pelo médico responsável pelo exame: escolha \"%1\" em "
                              "\"Pacientes por Médicos\" (ou clique no nome dele no painel do exame).")
            .arg(s.selectedExamDoctor.isEmpty() ? QStringLiteral("o médico do exame") : s.selectedExamDoctor);
    default:
        return QStringLiteral("Indisponível no momento.");
    }
}

QString contentTitle(const BrowserState& s)
{
    return s.view == ContentView::Exams || s.examCount > 0 ? QStringLiteral("Painel de Conteúdo: Exames")
                                                           : QStringLiteral("Painel de Conteúdo: Pacientes");
}

Reselection afterPatientPicked(bool added, const QString& currentFilter, int filterCount)
{
    if (added)
        return {true, kFiltroSemExames, kFiltroTodos};
    return {false, filterCount < 2 ? currentFilter : kFiltroTodos, kFiltroTodos};
}

Reselection afterExamDeleted(int examsLeft, const QString& currentFilter)
{
    if (examsLeft > 0)
        return {false, currentFilter, kFiltroTodos};
    return {true, kFiltroSemExames, kFiltroTodos};
}

Reselection afterNewExam(const QString& currentFilter)
{
    return {true, currentFilter, kFiltroTodos};
}

Reselection afterPatientDeleted(const QString& currentFilter, bool filterStillListed)
{
    return {true, filterStillListed ? currentFilter : kFiltroTodos, kFiltroTodos};
}

BrowserRemembered rememberedOnClose(const BrowserState& s, const QString& patientName)
{
    if (s.patientCode == 0)
        return {s.filterText, QString(), 0};
    return {s.filterText, patientName, s.patientCode};
}

int rememberedPatient(const BrowserRemembered& r, const QString& nameOfRememberedCode)
{
    if (r.patientCode <= 0)
        return 0;
    if (r.patientName.isEmpty() || nameOfRememberedCode.compare(r.patientName, Qt::CaseInsensitive) == 0)
        return r.patientCode;
    return 0;
}

KeyAction keyAction(const KeyInput& in, const BrowserState& s)
{
    if (!in.press)
        return KeyAction::None;
    const bool ctrlAlone = in.modifiers == Qt::ControlModifier;
    const bool plain = (in.modifiers & ~Qt::KeypadModifier) == Qt::NoModifier;
    const bool escape = in.key == Qt::Key_Escape && plain;
    const bool enter = (in.key == Qt::Key_Return || in.key == Qt::Key_Enter) && plain;

    if (s.searchOpen) {
        if (escape)
            return KeyAction::CloseSearch;
        if (enter)
            return KeyAction::FocusSearchText;
    }
    if ((escape || enter) && in.quickFindInUse && in.focus == KeyFocus::QuickFind)
        return KeyAction::ClearQuickFind;

    if (ctrlAlone) {
        switch (in.key) {
        case Qt::Key_F:
            return s.searchOpen || s.modoExemplos ? KeyAction::None : KeyAction::FocusQuickFind;
        case Qt::Key_N:
            return commandEnabled(s, BrowserCommand::NovoPaciente) ? KeyAction::NewPatient : KeyAction::None;
        case Qt::Key_E:
            return commandEnabled(s, BrowserCommand::NovoExamePaciente) ? KeyAction::NewExam
                                                                        : KeyAction::None;
        case Qt::Key_L:
            return commandEnabled(s, BrowserCommand::LocalizarPaciente) && !s.searchOpen
                       ? KeyAction::OpenSearch
                       : KeyAction::None;
        default:
            return KeyAction::None;
        }
    }
    if (in.key == Qt::Key_Delete && plain && !s.modoExemplos) {
        if (in.focus == KeyFocus::ExamList && commandEnabled(s, BrowserCommand::ExcluirExame))
            return KeyAction::DeleteExam;
        if (in.focus == KeyFocus::PatientGrid && in.patientCount > 0 &&
            commandEnabled(s, BrowserCommand::ExcluirPaciente))
            return KeyAction::DeletePatient;
    }
    return KeyAction::None;
}

void BrowserSession::patientChanged(int patientCode)
{
    m_state.patientCode = patientCode;
    m_state.view = ContentView::Patients;
    m_state.exameSelecionado = false;
    m_state.selectedExamDoctor.clear();
    m_state.detailVisible = false;
}

void BrowserSession::patientGridClicked()
{
    m_state.view = ContentView::Patients;
    m_state.exameSelecionado = false;
    m_state.selectedExamDoctor.clear();
    m_state.detailVisible = false;
}

void BrowserSession::examSelected(const QString& doctorName)
{
    if (m_state.modoExemplos)
        return;
    m_state.exameSelecionado = true;
    m_state.selectedExamDoctor = doctorName;
    m_state.view = ContentView::Exams;
}

void BrowserSession::examDeselected()
{
    m_state.exameSelecionado = false;
    m_state.selectedExamDoctor.clear();
}

bool BrowserSession::examListDoubleClicked(bool listEmpty)
{
    if (listEmpty)
        return m_state.detailVisible;
    if (m_state.detailVisible || m_state.modoExemplos)
        m_state.detailVisible = false;
    else if (m_state.exameSelecionado)
        showDetail(0);
    return m_state.detailVisible;
}

void BrowserSession::showDetail(int page)
{
    if (!m_state.exameSelecionado)
        return;
    m_state.detailPage = page == 1 ? 1 : 0;
    m_state.detailVisible = true;
    m_state.view = ContentView::Exams;
}

void BrowserSession::setExamplesMode(bool on)
{
    m_state.modoExemplos = on;
    m_state.exameSelecionado = false;
    m_state.selectedExamDoctor.clear();
    m_state.detailVisible = false;
    if (on)
        m_state.searchOpen = false;
    // The examples are shown with the map buttons, which only the exam view carries.
    m_state.view = on ? ContentView::Exams : ContentView::Patients;
}

void BrowserSession::closing()
{
    m_state.exameSelecionado = false;
    m_state.modoExemplos = false;
}

} // namespace lumetra

namespace lumetra {

PatientColumnLayout patientColumnLayout(int screenWidth, int screenHeight)
{
    const double r = screenHeight > 0 ? double(screenWidth) / double(screenHeight) : 1.0;
    if (r < 1.3)
        return {0.79, 0.855};
    if (r < 1.4)
        return {0.63, 0.75};
    return {0.7, 0.8};
}

} // namespace lumetra
