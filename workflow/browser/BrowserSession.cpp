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
    case BrowserCommand::OrdemCriacao:
    case BrowserCommand::OrdemAlfa:
        return !examples;
    }
    return false;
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
