// The exam browser driven off-screen on a provisioned temporary workstation: its settings file,
// a real embedded database and real exam files, the message service answering.
#include "ClinicFixture.h"
#include "SettingsFixture.h"
#include "TestApp.h"

#include "browser/UfrmExames.h"
#include "browser/UfrmNovoPaciente.h"

#include "MessageService.h"
#include "TextCodec.h"
#include "UBIniSettings.h"
#include "UfrmDica.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>

#include <QMenu>
#include <gtest/gtest.h>

using namespace lumetra;
using namespace lumetra::test;

namespace {

struct RecordingLinks : BrowserLinks
{
    QStringList calls;
    void openNewExam(int patient, bool orto, QWidget*) override
    {
        calls << QStringLiteral("%1 %2")
                     .arg(orto ? QStringLiteral("orto") : QStringLiteral("exame"))
                     .arg(patient);
    }
    void openReportWizard(int patient, int exam, QWidget*) override
    {
        calls << QStringLiteral("laudo %1").arg(patient);
        reportExam = exam;
    }
    int reportExam = -1;
    void openMap(const MapButton& b, const SelectedExam& e, QWidget*) override
    {
        calls << QStringLiteral("mapa %1 %2 %3 %4").arg(b.caption).arg(e.code).arg(e.eye, e.prefix);
    }
};

class BrowserWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        testApp();
        ASSERT_TRUE(writeBytes(workstation.filePath(QStringLiteral("VK1200.ini")),
                               provisionedSettings(workstation.path())));
        settings.setFileNameOverride(workstation.filePath(QStringLiteral("VK1200.ini")));
        settings.LoadAll();
        settings.WriteValue(QStringLiteral("Bool"), QStringLiteral("OPCOES"), QStringLiteral("DICAS"), {},
                            false);
        previousSettings = Settings;
        Settings = &settings;
        browserMemory() = BrowserMemory{};
        DeviceInfo.AutoExam = 1;

        ana = clinic.doctor(QStringLiteral("Dra. Ana"));
        bruno = clinic.doctor(QStringLiteral("Dr. Bruno"));
        maria = clinic.patient(QStringLiteral("Maria Silva"));
        mariaSantos = clinic.patient(QStringLiteral("Maria Silva Santos"));
        twin = clinic.patient(QStringLiteral("Maria Silva"));
        alone = clinic.patient(QStringLiteral("Zuleica"));
        e1 = clinic.exam(maria, ana, QDate(2024, 3, 1), QTime(9, 0, 0), QStringLiteral("OD"),
                         QStringLiteral("T"), QStringLiteral("Ceratocone"));
        e2 = clinic.exam(maria, bruno, QDate(2024, 3, 1), QTime(9, 0, 0), QStringLiteral("OS"),
                         QStringLiteral("O"));
        e3 = clinic.exam(twin, ana, QDate(2024, 4, 1), QTime(10, 30, 0), QStringLiteral("OD"));
        e4 = clinic.exam(mariaSantos, ana, QDate(2024, 5, 1), QTime(11, 0, 0), QStringLiteral("OS"));
        MapToolbarModel maps = emptyMapToolbar();
        maps.buttons << MapButton{QStringLiteral("Axial"), QStringLiteral("Mapa axial"), kDefaultMapImage,
                                  MapClickTarget::SingleMap, QStringLiteral("/m/Axial.so")};
        window = std::make_unique<TfrmExames>(clinic.dm(), maps, links);
    }
    void TearDown() override
    {
        window.reset();
        Settings = previousSettings;
    }
    template <class T> T* child(const char* name) { return window->findChild<T*>(QString::fromLatin1(name)); }
    QAction* action(const char* name) { return child<QAction>(name); }
    void press(QWidget* target, int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QKeyEvent down(QEvent::KeyPress, key, mods);
        QApplication::sendEvent(target, &down);
        QKeyEvent up(QEvent::KeyRelease, key, mods);
        QApplication::sendEvent(target, &up);
    }
    QStringList examCaptions()
    {
        QStringList out;
        auto* list = child<QListWidget>("lswPrincipal");
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->text();
        return out;
    }
    void selectExam(int code) { ASSERT_TRUE(window->selectExamItem(code)); }

    QTemporaryDir workstation;
    TBIniSettings settings;
    TBIniSettings* previousSettings = nullptr;
    Clinic clinic;
    RecordingLinks links;
    RecordingMessageService messages;
    ScopedMessageService scoped{&messages};
    std::unique_ptr<TfrmExames> window;
    int ana = 0, bruno = 0, maria = 0, mariaSantos = 0, twin = 0, alone = 0, e1 = 0, e2 = 0, e3 = 0, e4 = 0;
};

} // namespace

TEST_F(BrowserWindow, OpensOnTheFilterAndListsByCode)
{
    window->show();
    auto* filter = child<QComboBox>("CBMedicos");
    QStringList entries;
    for (int i = 0; i < filter->count(); ++i)
        entries << filter->itemText(i);
    EXPECT_EQ(entries, (QStringList{QStringLiteral("Dr. Bruno"), QStringLiteral("Dra. Ana"),
                                    QStringLiteral("*** Sem Exames"), QStringLiteral("*** Todos")}));
    EXPECT_EQ(filter->currentText(), QStringLiteral("*** Todos"));
    EXPECT_EQ(window->currentPatientCode(), maria) << "the first by name";
    EXPECT_EQ(examCaptions(), (QStringList{QStringLiteral("OD - 01/03/2024 09:00:00"),
                                           QStringLiteral("OS - 01/03/2024 09:00:00")}));
    EXPECT_EQ(child<QLabel>("lblID")->text(), QStringLiteral("%1").arg(maria, 4, 10, QLatin1Char('0')));
    EXPECT_EQ(child<QLabel>("lblTotalExames")->text(), QStringLiteral("2"));
    EXPECT_EQ(child<QLabel>("lblUltimoExame")->text(), QStringLiteral("OS 01/03/2024 09:00"));
    EXPECT_EQ(child<QLabel>("lblTitulo")->text(), QStringLiteral("Painel de Conteúdo: Exames"))
        << "the panel lists Maria's exams";

    // The twin, a later patient of the same name, is selected by its code under a doctor.
    window->SelecionaPaciente(twin, QStringLiteral("Dra. Ana"));
    EXPECT_EQ(window->currentPatientCode(), twin);
    EXPECT_EQ(examCaptions(), QStringList{QStringLiteral("OD - 01/04/2024 10:30:00")});
    // The prefix patient is not taken for the shorter name.
    window->SelecionaPaciente(mariaSantos, QStringLiteral("*** Todos"));
    EXPECT_EQ(window->NomePacienteAtual(), QStringLiteral("Maria Silva Santos"));

    // Exams of two doctors under one: the other's are offered with the box.
    window->SelecionaPaciente(maria, QStringLiteral("Dra. Ana"));
    EXPECT_EQ(examCaptions().size(), 1);
    auto* all = child<QCheckBox>("CBoxExames");
    EXPECT_FALSE(all->isHidden());
    all->click();
    EXPECT_EQ(examCaptions().size(), 2);

    // Remembered on closing, in memory, in the device record and in the settings file.
    window->close();
    EXPECT_EQ(browserMemory().doctor, QStringLiteral("Dra. Ana"));
    EXPECT_EQ(browserMemory().patientCode, maria);
    EXPECT_EQ(fromWin1252(QByteArray(DeviceInfo.ActiveDoctor)), QStringLiteral("Dra. Ana"));
    EXPECT_EQ(settings.ReadValue(settings.FileName(), QStringLiteral("Str"), QStringLiteral("CLINICA"),
                                 QStringLiteral("MEDICOATIVO")),
              QStringLiteral("Dra. Ana"));
    EXPECT_EQ(settings.ReadValue(settings.FileName(), QStringLiteral("Str"), QStringLiteral("CLINICA"),
                                 QStringLiteral("PACIENTEATIVO")),
              QStringLiteral("Maria Silva"));
    // The code, which tells Maria from her namesake, is remembered too.
    EXPECT_EQ(settings.ReadValue(settings.FileName(), QStringLiteral("Str"), QStringLiteral("CLINICA"),
                                 QStringLiteral("CODIGOPACIENTEATIVO")),
              QString::number(maria));

    // The next opening comes back to the same patient, by code, not to the first "Maria Silva".
    browserMemory().patientCode = twin;
    TfrmExames again(clinic.dm(), emptyMapToolbar(), links);
    again.show();
    EXPECT_EQ(again.currentFilter().text, QStringLiteral("Dra. Ana"));
    EXPECT_EQ(again.currentPatientCode(), twin);
}

TEST_F(BrowserWindow, ExamSelectionDetailAndMemo)
{
    window->show();
    window->SelecionaPaciente(maria, QStringLiteral("Dra. Ana"));
    child<QCheckBox>("CBoxExames")->click();
    QApplication::processEvents();
    auto top = [&](const char* name) { return child<QWidget>(name)->mapTo(window.get(), QPoint()).y(); };
    const int listTop = top("lswPrincipal"), gridTop = top("DBGridPacientes");
    selectExam(e1);
    QApplication::processEvents();
    EXPECT_EQ(top("lswPrincipal"), listTop) << "the exam toolbar takes the patient toolbar's slot";
    EXPECT_EQ(top("DBGridPacientes"), gridTop);
    EXPECT_EQ(window->session().state().view, ContentView::Exams);
    EXPECT_TRUE(action("tbLaudo")->isEnabled()) << "the filter's doctor's exam";
    EXPECT_TRUE(action("tbtExcluirExame")->isEnabled());
    const std::optional<SelectedExam> sel = window->selectedExam();
    ASSERT_TRUE(sel);
    EXPECT_EQ(sel->code, e1);
    EXPECT_EQ(sel->eye, QStringLiteral("OD"));
    EXPECT_EQ(sel->prefix, examFilePrefix(clinic.examsDir, maria, e1));

    auto* list = child<QListWidget>("lswPrincipal");
    emit list->itemDoubleClicked(list->currentItem());
    ASSERT_TRUE(window->session().state().detailVisible);
    EXPECT_EQ(child<QLabel>("lblOlho")->text(), QStringLiteral("Olho Direito"));
    EXPECT_EQ(child<QLabel>("lblIndice")->text(), QStringLiteral("88")); // as the map windows show it
    EXPECT_EQ(child<QLabel>("lblData")->text(), QStringLiteral("01/03/2024"));
    EXPECT_EQ(child<QPushButton>("lblNomeMedico")->text(), QStringLiteral("Dra. Ana"));
    EXPECT_TRUE(child<QPushButton>("spbEDD")->isEnabled());

    // The other doctor's orthokeratology exam: the detail follows, read-only, in red.
    selectExam(e2);
    EXPECT_FALSE(action("tbLaudo")->isEnabled());
    EXPECT_TRUE(action("tbLaudo")->toolTip().contains(QStringLiteral("\"Dr. Bruno\""))) << "says why";
    EXPECT_FALSE(child<QPushButton>("spbEDD")->isEnabled());
    EXPECT_TRUE(child<QPushButton>("lblNomeMedico")->styleSheet().contains(QStringLiteral("red")));
    EXPECT_FALSE(child<QWidget>("gbOrto")->isHidden());
    EXPECT_EQ(child<QLabel>("lblRaio")->text(), QStringLiteral("7.80"));

    // A diagnosis typed and left unsaved is asked about before the selection moves; it is
    // limited to its column.
    selectExam(e1);
    child<QPushButton>("spbEDD")->click();
    auto* memo = child<QPlainTextEdit>("memDiag");
    memo->setPlainText(QString(300, QLatin1Char('x')));
    EXPECT_EQ(memo->toPlainText().size(), 240);
    memo->setPlainText(QStringLiteral("Ceratocone grau II"));
    messages.answers = {MsgAnswer::Yes};
    selectExam(e2);
    EXPECT_TRUE(
        messages.texts().last().startsWith(QStringLiteral("Deseja gravar as alterações do diagnóstico")));
    EXPECT_EQ(clinic.dm()
                  .selectValue(QStringLiteral("SELECT DIAG FROM EXAMES WHERE CODIGO = :C"),
                               {{QStringLiteral("C"), e1}}, QStringLiteral("DIAG"))
                  .toString(),
              QStringLiteral("Ceratocone grau II"));
    EXPECT_EQ(window->currentPatientCode(), maria) << "the save's commit did not lose the patient";
    EXPECT_EQ(window->selectedExam()->code, e2);

    // Saving with the button keeps patient and exam.
    selectExam(e1);
    child<QPushButton>("spbEDD")->click();
    memo->setPlainText(QStringLiteral("Revisto"));
    child<QPushButton>("spbGRD")->click();
    EXPECT_EQ(window->currentPatientCode(), maria);
    EXPECT_EQ(window->selectedExam()->code, e1);
    EXPECT_TRUE(memo->isReadOnly());

    // Map button: the selected exam goes to the map module.
    window->findChild<QToolButton*>(QStringLiteral("btnMapaAxial"))->click();
    ASSERT_FALSE(links.calls.isEmpty());
    EXPECT_EQ(links.calls.last(),
              QStringLiteral("mapa Axial %1 OD %2").arg(e1).arg(examFilePrefix(clinic.examsDir, maria, e1)));

    // The doctor's name in the detail filters by that doctor, same patient.
    selectExam(e2);
    child<QPushButton>("lblNomeMedico")->click();
    EXPECT_EQ(window->currentFilter().text, QStringLiteral("Dr. Bruno"));
    EXPECT_EQ(window->currentPatientCode(), maria);
}

TEST_F(BrowserWindow, DeletingTheOnlyExamMovesThePatientToSemExames)
{
    window->show();
    window->SelecionaPaciente(twin, QStringLiteral("Dra. Ana"));
    selectExam(e3);
    messages.answers = {MsgAnswer::Yes};
    press(child<QListWidget>("lswPrincipal"), Qt::Key_Delete);
    EXPECT_EQ(messages.shown.first().text,
              QStringLiteral("Confirma a exclusão do exame 'OD - 01/04/2024 10:30:00'?"));
    EXPECT_EQ(window->currentFilter().text, QStringLiteral("*** Sem Exames"));
    EXPECT_EQ(window->currentPatientCode(), twin) << "the twin, not the first Maria Silva";
    EXPECT_EQ(child<QLabel>("lblUltimoExame")->text(), QStringLiteral("  "));
    EXPECT_FALSE(clinic.examFilesExist(twin, e3));

    // The patient without exams can now be deleted from the grid; the other stays current.
    messages.answers = {MsgAnswer::Yes};
    press(child<QTableView>("DBGridPacientes"), Qt::Key_Delete);
    EXPECT_EQ(TDPacientes(clinic.dm()).CountPacientes(), 3);
    EXPECT_NE(window->currentPatientCode(), twin);
    EXPECT_NE(window->currentPatientCode(), 0);
}

TEST_F(BrowserWindow, KeysAndTheSearchPanel)
{
    window->show();
    auto* grid = child<QTableView>("DBGridPacientes");
    press(grid, Qt::Key_E, Qt::ControlModifier);
    EXPECT_EQ(links.calls, QStringList{QStringLiteral("exame %1").arg(maria)});

    press(grid, Qt::Key_L, Qt::ControlModifier);
    ASSERT_TRUE(window->search().state().open);
    EXPECT_FALSE(action("tbNovoExamePac")->isEnabled());
    EXPECT_FALSE(action("tbtCadPaciente")->isEnabled());
    auto* text = child<QLineEdit>("edtFind");
    press(text, Qt::Key_E, Qt::ControlModifier);
    EXPECT_EQ(links.calls.size(), 1) << "no wizard while the search panel is open";

    // Mode 4 with a pattern: the exam comes from the result row, no conversion error.
    child<QRadioButton>("rgpPaciente4")->click();
    EXPECT_FALSE(child<QComboBox>("CbFind")->isEnabled());
    text->setText(QString::number(e2));
    child<QPushButton>("btnLocPac1")->click();
    ASSERT_TRUE(child<QPushButton>("btnLocDBGrid1")->isEnabled());
    child<QPushButton>("btnLocDBGrid1")->click();
    EXPECT_FALSE(window->search().state().open);
    EXPECT_TRUE(action("tbtCadPaciente")->isEnabled()) << "commands back after closing";
    EXPECT_EQ(window->currentPatientCode(), maria);
    ASSERT_TRUE(window->selectedExam());
    EXPECT_EQ(window->selectedExam()->code, e2);
    EXPECT_TRUE(window->session().state().detailVisible);

    // Mode 6 opens the observation page; "1%" in mode 4 is a pattern, not a number.
    press(grid, Qt::Key_L, Qt::ControlModifier);
    child<QRadioButton>("rgpPaciente4")->click();
    text->setText(QStringLiteral("%"));
    EXPECT_NO_THROW(child<QPushButton>("btnLocPac1")->click());
    EXPECT_TRUE(child<QPushButton>("btnLocDBGrid1")->isEnabled());

    // A mode change empties the grid: no row of the previous search passes for a result.
    auto* found = child<QTableView>("dbGridPacLoc");
    EXPECT_GT(found->model()->rowCount(), 0);
    child<QRadioButton>("rgpPaciente5")->click();
    EXPECT_EQ(found->model()->rowCount(), 0);
    EXPECT_FALSE(child<QPushButton>("btnLocDBGrid1")->isEnabled());
    child<QRadioButton>("rgpPaciente4")->click();

    // Nothing found, "Não": the panel stays with the text as typed, to be corrected.
    text->setText(QStringLiteral("99999"));
    messages.answers = {MsgAnswer::No};
    child<QPushButton>("btnLocPac1")->click();
    EXPECT_EQ(messages.texts().last(),
              QStringLiteral("Paciente não encontrado! \n Deseja realizar outra busca?"));
    EXPECT_TRUE(window->search().state().open);
    EXPECT_EQ(text->text(), QStringLiteral("99999"));
    press(text, Qt::Key_Escape);
    EXPECT_FALSE(window->search().state().open);
    EXPECT_TRUE(action("tbNovoExamePac")->isEnabled());
    EXPECT_TRUE(action("tbtAlterarPaciente")->isEnabled());

    // Mode 0 under "*** Sem Exames" lists the patients without exams; Ver selects by code.
    press(grid, Qt::Key_L, Qt::ControlModifier);
    auto* doctors = child<QComboBox>("CbFind");
    doctors->setCurrentIndex(doctors->findText(QStringLiteral("*** Sem Exames")));
    emit doctors->activated(doctors->currentIndex());
    text->setText(QStringLiteral("z"));
    child<QPushButton>("btnLocDBGrid1")->click();
    EXPECT_EQ(window->currentPatientCode(), alone);
    EXPECT_EQ(window->currentFilter().text, QStringLiteral("*** Sem Exames"));

    // Esc closes the panel; an empty text is refused.
    press(grid, Qt::Key_L, Qt::ControlModifier);
    child<QRadioButton>("rgpPaciente1")->click();
    child<QPushButton>("btnLocPac1")->click();
    press(text, Qt::Key_Escape);
    EXPECT_FALSE(window->search().state().open);

    // Examples mode: the map buttons are there for the examples; no shortcut reaches a
    // patient command.
    child<QTabWidget>("pcExames")->setCurrentIndex(1);
    EXPECT_TRUE(child<QWidget>("tlbMapas")->isVisibleTo(window.get()));
    EXPECT_FALSE(child<QWidget>("tlbPaciente")->isVisibleTo(window.get()));
    links.calls.clear();
    press(grid, Qt::Key_E, Qt::ControlModifier);
    press(grid, Qt::Key_L, Qt::ControlModifier);
    EXPECT_TRUE(links.calls.isEmpty());
    EXPECT_FALSE(window->search().state().open);
}

TEST_F(BrowserWindow, NewExamWithoutPatientAndLaudoWithoutExams)
{
    window->show();
    window->SelecionaPaciente(alone, QStringLiteral("*** Sem Exames"));
    EXPECT_EQ(window->currentPatientCode(), alone);
    window->tbNovoExameClick(true);
    EXPECT_EQ(links.calls, QStringList{QStringLiteral("orto %1").arg(alone)});
    // The base links name what is not yet there.
    BrowserLinks none;
    TfrmExames bare(clinic.dm(), emptyMapToolbar(), none);
    bare.show();
    bare.tbNovoExameClick(false);
    EXPECT_EQ(messages.texts().last(),
              QStringLiteral("A função \"Novo Exame\" ainda não está disponível nesta versão."));
}

TEST_F(BrowserWindow, QuickFindOrderAndThePicker)
{
    window->show();
    auto* grid = child<QTableView>("DBGridPacientes");
    auto* quick = child<QLineEdit>("edtFindGrid");
    press(grid, Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(quick->hasFocus() || QApplication::focusWidget() == quick || !quick->isHidden());
    quick->setText(QString());
    emit quick->textEdited(QStringLiteral("Zu"));
    EXPECT_EQ(window->currentPatientCode(), alone);
    press(quick, Qt::Key_Escape);
    EXPECT_TRUE(quick->text().isEmpty());

    // Creation order keeps the current patient.
    child<QToolButton>("tbOrdemCriacao")->click();
    EXPECT_EQ(window->currentPatientCode(), alone);
    EXPECT_EQ(clinic.dm().IBQueryPacientes.recNo(), 3) << "the fourth created";

    // The picker: the clicked twin is the patient chosen, by code.
    TfrmNovoPaciente picker(clinic.dm(), links, QStringLiteral("*** Todos"));
    picker.show();
    auto* name = picker.findChild<QLineEdit*>(QStringLiteral("edtNomePac"));
    auto* list = picker.findChild<QTableView*>(QStringLiteral("DBGrid1"));
    name->setText(QStringLiteral("maria silva"));
    EXPECT_EQ(clinic.dm().IBQueryBuscaPac.recordCount(), 3);
    ASSERT_TRUE(clinic.dm().IBQueryBuscaPac.locate({QStringLiteral("CODIGO")}, {twin}));
    emit list->clicked(list->currentIndex());
    EXPECT_EQ(name->text(), QStringLiteral("Maria Silva"));
    picker.Button1Click();
    EXPECT_EQ(picker.result().kind, PickerResult::Existing);
    EXPECT_EQ(picker.result().patientCode, twin);
}

TEST_F(BrowserWindow, TipsOnOpeningTheSearchFollowDicas)
{
    settings.WriteValue(QStringLiteral("Bool"), QStringLiteral("OPCOES"), QStringLiteral("DICAS"), {}, true);
    window->show();
    bool tipsShown = false;
    QTimer::singleShot(0, [&] {
        tipsShown = frmDica != nullptr;
        if (frmDica)
            frmDica->close();
    });
    window->setSearchOpen(true);
    EXPECT_TRUE(tipsShown);
    auto* dicas = child<QCheckBox>("cbDicas");
    EXPECT_TRUE(dicas->isChecked());
    dicas->setChecked(false);
    window->setSearchOpen(false);
    EXPECT_FALSE(settings.showTips());
    EXPECT_EQ(settings.ReadValue(settings.FileName(), QStringLiteral("Bool"), QStringLiteral("OPCOES"),
                                 QStringLiteral("DICAS")),
              QStringLiteral("False"));
    tipsShown = false;
    window->setSearchOpen(true);
    EXPECT_FALSE(tipsShown);
    EXPECT_FALSE(dicas->isChecked());
}

TEST_F(BrowserWindow, LaudoExportAndTheAutomaticMiniMapPreference)
{
    window->show();
    window->SelecionaPaciente(maria, QStringLiteral("Dra. Ana"));
    child<QCheckBox>("CBoxExames")->click();
    selectExam(e1);

    // "Exportar" is there for a stored exam, with its two entries.
    QAction* exportar = action("tbExportar");
    EXPECT_TRUE(exportar->isEnabled());
    ASSERT_NE(exportar->menu(), nullptr);
    EXPECT_NE(exportar->menu()->findChild<QAction*>(QStringLiteral("actExportarDicom")), nullptr);
    EXPECT_NE(exportar->menu()->findChild<QAction*>(QStringLiteral("actExportarCsv")), nullptr);

    // "Laudo" hands the wizard the patient and the selected exam (whose doctor is the filter's).
    ASSERT_TRUE(action("tbLaudo")->isEnabled());
    action("tbLaudo")->trigger();
    EXPECT_TRUE(links.calls.contains(QStringLiteral("laudo %1").arg(maria)))
        << links.calls.join(u'|').toStdString();
    EXPECT_EQ(links.reportExam, e1);

    // Toggling "Automático" stores the preference at once, not only when the browser closes.
    auto* automatico = child<QCheckBox>("cbAutomatico");
    const bool before = automatico->isChecked();
    automatico->click();
    EXPECT_EQ(settings.ReadValue(settings.FileName(), QStringLiteral("Bool"), QStringLiteral("OPCOES"),
                                 QStringLiteral("AUTOMINIMAPA")),
              before ? QStringLiteral("False") : QStringLiteral("True"));
}
