#pragma once
/// \file
/// The exam browser's state and rules without widgets: which view the content panel shows,
/// which commands are enabled, what a key does. The window maps this state onto its toolbars
/// and panels after every event, so the enabling of a command lives in one place and the
/// search panel is one open/closed state rather than a list of buttons to remember.

#include <QString>
#include <Qt>

namespace lumetra {

inline const QString kFiltroTodos = QStringLiteral("*** Todos");
inline const QString kFiltroSemExames = QStringLiteral("*** Sem Exames");

enum class ContentView { Patients, Exams };

enum class BrowserCommand {
    NovoExamePaciente, ///< "Novo Exame: Ctrl + E" of the patient toolbar
    OrtoPaciente,
    NovoPaciente,
    EditarPaciente,
    ExcluirPaciente,
    LocalizarPaciente, ///< the toggle; enabled also while the panel is open, to close it
    NovoExameExame,    ///< "Novo Exame" of the exam toolbar
    OrtoExame,
    ExcluirExame,
    Laudo,
    Evolucao, ///< "Evolução": the patient's exams of one eye over time
    OrdemCriacao,
    OrdemAlfa,
    BuscaAvancada,
};

struct BrowserState
{
    ContentView view = ContentView::Patients;
    bool modoExemplos = false;  ///< the "Exemplos" tab is active
    bool searchOpen = false;    ///< the "Localizar Paciente" panel is up
    bool detailVisible = false; ///< pnlInfoExame
    int detailPage = 0;         ///< 0 "&Diagnóstico", 1 "&Observações"
    int patientCode = 0;        ///< current patient; 0 when the list is empty
    bool exameSelecionado = false;
    QString selectedExamDoctor; ///< name of the selected exam's doctor; empty without selection
    QString filterText;         ///< the doctor filter's text
    int examCount = 0;          ///< items in the exam list
};

/// Whether a command is enabled in a state.
bool commandEnabled(const BrowserState& state, BrowserCommand command);
/// Why a command is disabled, as its tooltip says it; empty while it is enabled.
QString disabledReason(const BrowserState& state, BrowserCommand command);
/// The content panel's title: what the panel lists.
QString contentTitle(const BrowserState& state);

/// Where the browser goes after a command changed the data: the filter entry to show the
/// patient under (after the filter list is rebuilt when it may have changed), and the entry to
/// fall back on when the patient is not listed there.
struct Reselection
{
    bool reloadFilters = false;
    QString filter;
    QString fallback; ///< empty: none
    bool operator==(const Reselection&) const = default;
};

/// The picker closed with a patient: a new one (added) has no exam yet and is listed under
/// "*** Sem Exames"; a registered one under "*** Todos", or under the current entry when the
/// list offers no other (filterCount < 2).
Reselection afterPatientPicked(bool added, const QString& currentFilter, int filterCount);
/// An exam was deleted; examsLeft is the patient's count afterwards.
Reselection afterExamDeleted(int examsLeft, const QString& currentFilter);
/// A new exam was taken: it may move the patient out of "*** Sem Exames".
Reselection afterNewExam(const QString& currentFilter);
/// A patient was deleted: the neighbour under the same entry while the entry still exists.
Reselection afterPatientDeleted(const QString& currentFilter, bool filterStillListed);

/// What the browser remembers when it closes (in memory and in the settings file).
struct BrowserRemembered
{
    QString doctor;
    QString patientName;
    int patientCode = 0;
    bool operator==(const BrowserRemembered&) const = default;
};
BrowserRemembered rememberedOnClose(const BrowserState& state, const QString& patientName);
/// The patient to open on: by code; a code from the settings file counts only while its
/// patient still carries the remembered name (a restored or another database reuses codes).
int rememberedPatient(const BrowserRemembered& remembered, const QString& nameOfRememberedCode);

/// Where the keyboard focus is when a key arrives.
enum class KeyFocus { PatientGrid, QuickFind, ExamList, SearchPanel, Other };

struct KeyInput
{
    int key = 0;
    Qt::KeyboardModifiers modifiers;
    bool press = true; ///< false for a release: keys act on press only
    KeyFocus focus = KeyFocus::Other;
    bool quickFindInUse = false; ///< the quick-find box has the focus or text
    int patientCount = 0;
};

enum class KeyAction {
    None,
    FocusQuickFind,  ///< Ctrl + F
    ClearQuickFind,  ///< Esc / Enter in the quick find: clear it, focus the grid
    CloseSearch,     ///< Esc with the search panel open
    FocusSearchText, ///< Enter with the search panel open
    DeleteExam,
    DeletePatient,
    NewPatient, ///< Ctrl + N
    NewExam,    ///< Ctrl + E
    OpenSearch, ///< Ctrl + L
};

/// The browser's key rule. A shortcut answers None when its command is disabled.
KeyAction keyAction(const KeyInput& input, const BrowserState& state);

/// The browser's events, each moving the state as the window's handlers do.
class BrowserSession
{
public:
    const BrowserState& state() const { return m_state; }
    bool enabled(BrowserCommand command) const { return commandEnabled(m_state, command); }

    void setFilterText(const QString& text) { m_state.filterText = text; }
    void setExamCount(int count) { m_state.examCount = count; }
    /// The current patient changed (0: the list is empty): back to the patient view, no exam
    /// selected, the detail panel hidden.
    void patientChanged(int patientCode);
    /// A click in the patient grid.
    void patientGridClicked();
    /// An exam item was selected and located; doctorName is its responsible doctor.
    void examSelected(const QString& doctorName);
    void examDeselected();
    /// Double click on the exam list: hides a visible detail panel (or in examples mode),
    /// otherwise shows it on page 0 when an exam is selected. Answers whether it is shown.
    bool examListDoubleClicked(bool listEmpty);
    void showDetail(int page);
    void hideDetail() { m_state.detailVisible = false; }
    void setSearchOpen(bool open) { m_state.searchOpen = open; }
    /// The "Pacientes" tab (false) or the "Exemplos" tab (true).
    void setExamplesMode(bool on);
    /// "Fechar".
    void closing();

private:
    BrowserState m_state;
};

} // namespace lumetra

namespace lumetra {

/// The patient column's proportions of the "Pacientes" tab height (grid height, patient
/// panel top), chosen by the screen's aspect ratio.
struct PatientColumnLayout
{
    double gridFactor = 0.7;
    double panelFactor = 0.8;
};
PatientColumnLayout patientColumnLayout(int screenWidth, int screenHeight);

} // namespace lumetra
