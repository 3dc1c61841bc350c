// The browser's state model, key rule and layout rule as tables of cases, without widgets.
#include "browser/BrowserData.h"
#include "browser/BrowserSession.h"
#include "browser/ExamMemoModel.h"
#include "browser/SearchSession.h"

#include <gtest/gtest.h>

using namespace lumetra;

namespace {

BrowserState patientView(int patient = 7)
{
    BrowserState s;
    s.patientCode = patient;
    s.filterText = QStringLiteral("Dra. Ana");
    return s;
}

BrowserState examView(const QString& doctor)
{
    BrowserState s = patientView();
    s.view = ContentView::Exams;
    s.exameSelecionado = true;
    s.selectedExamDoctor = doctor;
    return s;
}

} // namespace

TEST(BrowserCommands, EnabledByState)
{
    using C = BrowserCommand;
    struct Case
    {
        const char* name;
        BrowserState state;
        C command;
        bool enabled;
    };
    BrowserState examples = patientView();
    examples.modoExemplos = true;
    BrowserState search = patientView();
    search.searchOpen = true;
    BrowserState empty = patientView(0);
    BrowserState todos = examView(QStringLiteral("Dra. Ana"));
    todos.filterText = QStringLiteral("*** Todos");
    BrowserState withExams = examView(QStringLiteral("Dr. Bruno"));
    withExams.examCount = 3;
    BrowserState examplesWithExams = withExams;
    examplesWithExams.modoExemplos = true;
    const Case cases[] = {
        {"patient view: new exam", patientView(), C::NovoExamePaciente, true},
        {"patient view: edit patient", patientView(), C::EditarPaciente, true},
        {"no patient: edit patient", empty, C::EditarPaciente, false},
        {"no patient: delete patient", empty, C::ExcluirPaciente, false},
        {"no patient: new patient", empty, C::NovoPaciente, true},
        {"no exam selected: delete exam", patientView(), C::ExcluirExame, false},
        {"exam selected: delete exam", examView(QStringLiteral("Dr. Bruno")), C::ExcluirExame, true},
        {"report of another doctor's exam", examView(QStringLiteral("Dr. Bruno")), C::Laudo, false},
        {"report of the filter doctor's exam", examView(QStringLiteral("Dra. Ana")), C::Laudo, true},
        {"report under *** Todos", todos, C::Laudo, false},
        {"examples: new exam", examples, C::NovoExamePaciente, false},
        {"examples: exam toolbar new exam", examples, C::NovoExameExame, false},
        {"examples: new patient", examples, C::NovoPaciente, false},
        {"examples: search", examples, C::LocalizarPaciente, false},
        {"examples: order", examples, C::OrdemAlfa, false},
        {"search open: new exam", search, C::NovoExamePaciente, false},
        {"search open: orto", search, C::OrtoPaciente, false},
        {"search open: new patient", search, C::NovoPaciente, false},
        {"search open: edit patient", search, C::EditarPaciente, false},
        {"search open: delete patient", search, C::ExcluirPaciente, false},
        {"search open: the toggle closes it", search, C::LocalizarPaciente, true},
        {"search closed: search", patientView(), C::LocalizarPaciente, true},
        {"evolution of a patient with exams", withExams, C::Evolucao, true},
        {"evolution without exams", patientView(), C::Evolucao, false},
        {"evolution on the examples page", examplesWithExams, C::Evolucao, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(commandEnabled(c.state, c.command), c.enabled) << c.name;
}

TEST(BrowserCommands, ADisabledCommandSaysWhy)
{
    using C = BrowserCommand;
    struct Case
    {
        const char* name;
        BrowserState state;
        C command;
        const char* reason; ///< a part of the tooltip; empty: enabled, no reason
    };
    BrowserState todos = examView(QStringLiteral("Dra. Ana"));
    todos.filterText = QStringLiteral("*** Todos");
    BrowserState examples = patientView();
    examples.modoExemplos = true;
    BrowserState search = patientView();
    search.searchOpen = true;
    const Case cases[] = {
        {"report under *** Todos names the exam's doctor", todos, C::Laudo, "escolha \"Dra. Ana\""},
        {"report of another doctor's exam", examView(QStringLiteral("Dr. Bruno")), C::Laudo, "\"Dr. Bruno\""},
        {"report without a selection", patientView(), C::Laudo, "Selecione na lista o exame"},
        {"report allowed", examView(QStringLiteral("Dra. Ana")), C::Laudo, ""},
        {"delete exam without a selection", patientView(), C::ExcluirExame, "Selecione na lista o exame"},
        {"examples page", examples, C::NovoPaciente, "Exemplos"},
        {"search open", search, C::NovoPaciente, "Localizar Paciente"},
        {"no patient", patientView(0), C::EditarPaciente, "Nenhum paciente"},
        {"evolution without exams", patientView(), C::Evolucao, "ainda não tem exames"},
    };
    for (const Case& c : cases) {
        const QString why = disabledReason(c.state, c.command);
        EXPECT_EQ(why.isEmpty(), commandEnabled(c.state, c.command)) << c.name;
        EXPECT_TRUE(why.contains(QString::fromUtf8(c.reason))) << c.name << ": " << why.toStdString();
    }
}

TEST(BrowserRules, TitleFollowsWhatIsListed)
{
    BrowserState s = patientView();
    EXPECT_EQ(contentTitle(s), QStringLiteral("Painel de Conteúdo: Pacientes"));
    s.examCount = 2;
    EXPECT_EQ(contentTitle(s), QStringLiteral("Painel de Conteúdo: Exames"));
    EXPECT_EQ(contentTitle(examView(QStringLiteral("Dra. Ana"))),
              QStringLiteral("Painel de Conteúdo: Exames"));
}

TEST(BrowserRules, WhereTheBrowserGoesAfterAddDeleteAndNewExam)
{
    struct Case
    {
        const char* name;
        Reselection got;
        Reselection expected;
    };
    const QString ana = QStringLiteral("Dra. Ana");
    const Case cases[] = {
        {"a new patient has no exam yet",
         afterPatientPicked(true, ana, 4),
         {true, kFiltroSemExames, kFiltroTodos}},
        {"a registered patient under Todos",
         afterPatientPicked(false, ana, 4),
         {false, kFiltroTodos, kFiltroTodos}},
        {"a list with one entry keeps it", afterPatientPicked(false, ana, 1), {false, ana, kFiltroTodos}},
        {"exams left: the same entry", afterExamDeleted(2, ana), {false, ana, kFiltroTodos}},
        {"the last exam: Sem Exames", afterExamDeleted(0, ana), {true, kFiltroSemExames, kFiltroTodos}},
        {"a new exam may change the entries",
         afterNewExam(kFiltroSemExames),
         {true, kFiltroSemExames, kFiltroTodos}},
        {"patient deleted, entry still there", afterPatientDeleted(ana, true), {true, ana, kFiltroTodos}},
        {"patient deleted, entry gone",
         afterPatientDeleted(kFiltroSemExames, false),
         {true, kFiltroTodos, kFiltroTodos}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.expected) << c.name << ": " << c.got.filter.toStdString();
}

TEST(BrowserRules, RememberedOnCloseAndFoundByCode)
{
    BrowserState s = patientView(42);
    EXPECT_EQ(rememberedOnClose(s, QStringLiteral("Maria Silva")),
              (BrowserRemembered{QStringLiteral("Dra. Ana"), QStringLiteral("Maria Silva"), 42}));
    EXPECT_EQ(rememberedOnClose(patientView(0), QStringLiteral("x")),
              (BrowserRemembered{QStringLiteral("Dra. Ana"), QString(), 0}));

    struct Case
    {
        const char* name;
        BrowserRemembered remembered;
        QString nameOfCode; ///< the name the database holds for the remembered code
        int patient;
    };
    const Case cases[] = {
        {"the code of a namesake's twin", {"Dra. Ana", "Maria Silva", 42}, "Maria Silva", 42},
        {"case of the name does not matter", {"Dra. Ana", "Maria Silva", 42}, "MARIA SILVA", 42},
        {"the code now names someone else", {"Dra. Ana", "Maria Silva", 42}, "Bruno Costa", 0},
        {"the code is gone", {"Dra. Ana", "Maria Silva", 42}, "", 0},
        {"no code remembered", {"Dra. Ana", "Maria Silva", 0}, "", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rememberedPatient(c.remembered, c.nameOfCode), c.patient) << c.name;
}

TEST(BrowserKeys, ActionsOnPressOnlyAndOnlyWhenEnabled)
{
    struct Case
    {
        const char* name;
        BrowserState state;
        int key;
        Qt::KeyboardModifiers mods;
        bool press;
        KeyFocus focus;
        bool quickFind;
        KeyAction expected;
    };
    BrowserState examples = patientView();
    examples.modoExemplos = true;
    BrowserState search = patientView();
    search.searchOpen = true;
    const BrowserState exam = examView(QStringLiteral("Dra. Ana"));
    const auto ctrl = Qt::KeyboardModifiers(Qt::ControlModifier);
    const auto none = Qt::KeyboardModifiers();
    const Case cases[] = {
        {"Ctrl+E opens the wizard", patientView(), Qt::Key_E, ctrl, true, KeyFocus::PatientGrid, false,
         KeyAction::NewExam},
        {"Ctrl+E released does nothing", patientView(), Qt::Key_E, ctrl, false, KeyFocus::PatientGrid, false,
         KeyAction::None},
        {"Ctrl+E in examples mode", examples, Qt::Key_E, ctrl, true, KeyFocus::ExamList, false,
         KeyAction::None},
        {"Ctrl+E with the search open", search, Qt::Key_E, ctrl, true, KeyFocus::SearchPanel, false,
         KeyAction::None},
        {"Ctrl+Shift+E is not Ctrl+E", patientView(), Qt::Key_E, ctrl | Qt::ShiftModifier, true,
         KeyFocus::PatientGrid, false, KeyAction::None},
        {"Ctrl+N", patientView(), Qt::Key_N, ctrl, true, KeyFocus::Other, false, KeyAction::NewPatient},
        {"Ctrl+N with the search open", search, Qt::Key_N, ctrl, true, KeyFocus::SearchPanel, false,
         KeyAction::None},
        {"Ctrl+L", patientView(), Qt::Key_L, ctrl, true, KeyFocus::PatientGrid, false, KeyAction::OpenSearch},
        {"Ctrl+L while open", search, Qt::Key_L, ctrl, true, KeyFocus::SearchPanel, false, KeyAction::None},
        {"Ctrl+L in examples mode", examples, Qt::Key_L, ctrl, true, KeyFocus::Other, false, KeyAction::None},
        {"Ctrl+F", patientView(), Qt::Key_F, ctrl, true, KeyFocus::PatientGrid, false,
         KeyAction::FocusQuickFind},
        {"Esc closes the search", search, Qt::Key_Escape, none, true, KeyFocus::SearchPanel, false,
         KeyAction::CloseSearch},
        {"Enter focuses the search text", search, Qt::Key_Return, none, true, KeyFocus::SearchPanel, false,
         KeyAction::FocusSearchText},
        {"Esc in the quick find", patientView(), Qt::Key_Escape, none, true, KeyFocus::QuickFind, true,
         KeyAction::ClearQuickFind},
        {"Enter in the quick find", patientView(), Qt::Key_Enter, Qt::KeypadModifier, true,
         KeyFocus::QuickFind, true, KeyAction::ClearQuickFind},
        {"Esc elsewhere", patientView(), Qt::Key_Escape, none, true, KeyFocus::PatientGrid, false,
         KeyAction::None},
        {"Del on the exam list with an exam", exam, Qt::Key_Delete, none, true, KeyFocus::ExamList, false,
         KeyAction::DeleteExam},
        {"Del on the exam list without one", patientView(), Qt::Key_Delete, none, true, KeyFocus::ExamList,
         false, KeyAction::None},
        {"Del on the patient grid", patientView(), Qt::Key_Delete, none, true, KeyFocus::PatientGrid, false,
         KeyAction::DeletePatient},
        {"Del released", patientView(), Qt::Key_Delete, none, false, KeyFocus::PatientGrid, false,
         KeyAction::None},
        {"Del in examples mode", examples, Qt::Key_Delete, none, true, KeyFocus::PatientGrid, false,
         KeyAction::None},
        {"Del in the quick find", patientView(), Qt::Key_Delete, none, true, KeyFocus::QuickFind, true,
         KeyAction::None},
    };
    for (const Case& c : cases) {
        KeyInput in;
        in.key = c.key;
        in.modifiers = c.mods;
        in.press = c.press;
        in.focus = c.focus;
        in.quickFindInUse = c.quickFind;
        in.patientCount = 3;
        EXPECT_EQ(keyAction(in, c.state), c.expected) << c.name;
    }
    KeyInput noPatients;
    noPatients.key = Qt::Key_Delete;
    noPatients.focus = KeyFocus::PatientGrid;
    EXPECT_EQ(keyAction(noPatients, patientView(0)), KeyAction::None);
}

TEST(BrowserSessionEvents, ViewsDetailAndExamples)
{
    BrowserSession s;
    s.setFilterText(QStringLiteral("Dra. Ana"));
    s.patientChanged(5);
    EXPECT_EQ(s.state().view, ContentView::Patients);

    // Double click without a selection does nothing; with one it shows the detail.
    EXPECT_FALSE(s.examListDoubleClicked(false));
    s.examSelected(QStringLiteral("Dra. Ana"));
    EXPECT_EQ(s.state().view, ContentView::Exams);
    EXPECT_TRUE(s.enabled(BrowserCommand::Laudo));
    EXPECT_TRUE(s.examListDoubleClicked(false));
    EXPECT_EQ(s.state().detailPage, 0);
    // The detail follows the selection until double-clicked away.
    s.examSelected(QStringLiteral("Dr. Bruno"));
    EXPECT_TRUE(s.state().detailVisible);
    EXPECT_FALSE(s.enabled(BrowserCommand::Laudo));
    EXPECT_FALSE(s.examListDoubleClicked(false));

    s.showDetail(1);
    EXPECT_EQ(s.state().detailPage, 1);
    s.patientGridClicked();
    EXPECT_FALSE(s.state().detailVisible);
    EXPECT_FALSE(s.state().exameSelecionado);
    EXPECT_EQ(s.state().view, ContentView::Patients);

    s.examSelected(QStringLiteral("Dra. Ana"));
    s.setSearchOpen(true);
    s.setExamplesMode(true);
    EXPECT_FALSE(s.state().searchOpen) << "the examples page closes the search";
    EXPECT_FALSE(s.state().exameSelecionado);
    EXPECT_EQ(s.state().view, ContentView::Exams) << "the examples are shown with the map buttons";
    s.examSelected(QStringLiteral("Dra. Ana"));
    EXPECT_FALSE(s.state().exameSelecionado) << "examples are not patient exams";
    EXPECT_FALSE(s.examListDoubleClicked(false));
    s.setExamplesMode(false);
    EXPECT_EQ(s.state().view, ContentView::Patients);
    EXPECT_TRUE(s.enabled(BrowserCommand::NovoExamePaciente));
}

TEST(SearchPanel, OpenCloseAndModes)
{
    SearchSession s;
    EXPECT_TRUE(s.open(true)) << "DICAS on shows the tips";
    EXPECT_TRUE(s.state().dicas);
    EXPECT_EQ(s.state().mode, SearchMode::FirstName);
    EXPECT_FALSE(s.state().localizarEnabled);
    s.textChanged(QStringLiteral("ma"));
    EXPECT_FALSE(s.state().localizarEnabled) << "the first-name mode searches while typing";
    s.searched(true);
    EXPECT_TRUE(s.state().verEnabled);

    struct Case
    {
        SearchMode mode;
        bool doctor;
    };
    for (const Case c : {Case{SearchMode::FirstName, true}, Case{SearchMode::NamePart, true},
                         Case{SearchMode::PatientCode, false}, Case{SearchMode::Rg, false},
                         Case{SearchMode::ExamCode, false}, Case{SearchMode::Diagnosis, false},
                         Case{SearchMode::Observation, false}}) {
        s.chooseMode(c.mode);
        EXPECT_EQ(s.state().doctorEnabled, c.doctor) << int(c.mode);
        EXPECT_TRUE(s.state().text.isEmpty());
        EXPECT_FALSE(s.state().verEnabled);
        s.textChanged(QStringLiteral("1"));
        EXPECT_EQ(s.state().localizarEnabled, c.mode != SearchMode::FirstName) << int(c.mode);
        s.textChanged(QString());
        EXPECT_FALSE(s.state().localizarEnabled);
    }
    s.setDicas(false);
    EXPECT_FALSE(s.close()) << "closing stores the check box";
    EXPECT_FALSE(s.state().open);
    EXPECT_FALSE(s.open(false));
    EXPECT_FALSE(s.state().dicas);
}

TEST(BrowserRules, ShowAllExamsBox)
{
    struct Case
    {
        int n, t;
        bool todos, checked;
        int byDoctor;
        bool visible;
    };
    const Case cases[] = {
        {1, 3, false, false, 0, true},  // exams by other doctors exist
        {3, 3, false, false, 0, false}, // all of them listed
        {0, 3, false, false, 0, false}, // none by this doctor
        {1, 3, true, false, 0, false},  // "*** Todos" lists them all anyway
        {3, 3, false, true, 1, true},   // checked, listing all, doctor has fewer
        {3, 3, false, true, 3, false},  // checked, the doctor has them all
    };
    for (const Case& c : cases)
        EXPECT_EQ(showAllExamsVisible(c.n, c.t, c.todos, c.checked, c.byDoctor), c.visible)
            << c.n << "/" << c.t << " todos " << c.todos << " checked " << c.checked;
}

TEST(BrowserRules, PatientColumnLayout)
{
    struct Case
    {
        int w, h;
        double f, g;
    };
    for (const Case c :
         {Case{800, 600, 0.63, 0.75}, Case{1280, 1024, 0.79, 0.855}, Case{1366, 1000, 0.63, 0.75},
          Case{1920, 1080, 0.7, 0.8}, Case{2000, 1000, 0.7, 0.8}, Case{1400, 1000, 0.7, 0.8}}) {
        const PatientColumnLayout l = patientColumnLayout(c.w, c.h);
        EXPECT_DOUBLE_EQ(l.gridFactor, c.f) << c.w << "x" << c.h;
        EXPECT_DOUBLE_EQ(l.panelFactor, c.g) << c.w << "x" << c.h;
    }
}

TEST(BrowserRules, LastExamText)
{
    EXPECT_EQ(ultimoExameText(QStringLiteral("OD"), QDate(2024, 3, 5), QTime(9, 7, 31)),
              QStringLiteral("OD 05/03/2024 09:07"));
    EXPECT_EQ(ultimoExameText(QString(), QDate(), QTime()), QStringLiteral("  "));
}

// The detail panel's texts: who may describe, what leaving an edit asks, the column's limit.
TEST(ExamMemos, DescribeEditSaveAndLeave)
{
    struct Case
    {
        const char* name;
        bool ownDoctor;
        QString typed; ///< typed on page 0 after "Descrever" (when allowed)
        bool unsaved;  ///< leaving asks to save
        MemoControls whileEditing;
    };
    const Case cases[] = {
        {"own doctor, text changed", true, QStringLiteral("Ceratocone grau II"), true, {false, true, false}},
        {"own doctor, text as stored", true, QStringLiteral("Incipiente"), false, {false, true, false}},
        {"another doctor's exam: no describing", false, QStringLiteral("x"), false, {false, false, true}},
    };
    for (const Case& c : cases) {
        ExamMemoModel m;
        m.load(QStringLiteral("Incipiente"), QStringLiteral("retorno"), c.ownDoctor);
        EXPECT_EQ(m.controls(0), (MemoControls{c.ownDoctor, false, true})) << c.name;
        EXPECT_EQ(m.describe(0), c.ownDoctor) << c.name;
        m.edit(0, c.typed);
        EXPECT_EQ(m.unsaved(0), c.unsaved) << c.name;
        EXPECT_EQ(m.controls(0), c.whileEditing) << c.name;
        EXPECT_FALSE(m.unsaved(1)) << c.name << ": the other page is untouched";
        m.discard(0);
        EXPECT_EQ(m.text(0), QStringLiteral("Incipiente")) << c.name;
        EXPECT_FALSE(m.editing(0));
    }
    ExamMemoModel m;
    m.load({}, {}, true);
    m.describe(1);
    EXPECT_EQ(m.edit(1, QString(300, u'x')).size(), kExamMemoLength) << "held to the column";
    m.saved(1);
    EXPECT_EQ(m.stored(1).size(), kExamMemoLength);
    EXPECT_EQ(m.controls(1), (MemoControls{true, false, true}));
    EXPECT_EQ(ExamMemoModel::saveQuestion(0),
              QStringLiteral("Deseja gravar as alterações do diagnóstico do exame?"));
    EXPECT_EQ(ExamMemoModel::saveQuestion(1),
              QStringLiteral("Deseja gravar as alterações das observações do exame?"));
}
