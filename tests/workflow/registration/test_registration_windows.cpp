// The registration windows off-screen against a real embedded database, with the message
// service answering: what they show, typing, OK, every way of closing, Enter, F1, and the
// entry point the picker and the browser use.
#include "RegistrationTestSupport.h"
#include "TestApp.h"

#include "HelpHook.h"
#include "registration/UfrmCadastroMedicos.h"
#include "registration/UfrmCadastroPacientes.h"
#include "registration/UfrmConsultaMedicos.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>

using namespace lumetra;
using lumetra::test::RegistrationDb;

namespace {

template <typename T> T* child(QWidget& w, const char* name)
{
    T* found = w.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

void key(QWidget* w, int k, const QString& text = {})
{
    QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier, text);
    QApplication::sendEvent(w, &release);
}

// Typed as a user types, so the window's edit signals fire.
void type(QWidget* w, const QString& text)
{
    for (const QChar c : text)
        key(w, 0, QString(c));
}

void settle()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

} // namespace

class RegistrationWindows : public RegistrationDb
{
protected:
    void SetUp() override
    {
        testApp();
        RegistrationDb::SetUp();
    }
};

TEST_F(RegistrationWindows, PatientFormAddsAndHandsBackTheCodeAndName)
{
    TfrmCadastroPacientes w(*dm);
    w.prepareAdd("Maria Souza");
    w.show();
    settle();
    EXPECT_EQ(w.windowTitle(), "Cadastro de Pacientes");
    EXPECT_EQ(child<QLabel>(w, "lblCodigo")->text(), "Adicionando um novo paciente");
    EXPECT_FALSE(child<QLineEdit>(w, "edtCodigo")->isVisible());
    EXPECT_EQ(child<QComboBox>(w, "cmbSexo")->currentIndex(), -1) << "no sex chosen for the user";
    EXPECT_EQ(child<QComboBox>(w, "cmbEstadocivil")->currentText(), "Solteiro(a)");
    EXPECT_EQ(child<QLineEdit>(w, "edtNome")->text(), "Maria Souza");
    EXPECT_EQ(child<QLineEdit>(w, "edtNome")->maxLength(), 50);
    EXPECT_EQ(child<QLineEdit>(w, "edtCep")->maxLength(), 9);
    EXPECT_EQ(QApplication::focusWidget(), child<QLineEdit>(w, "edtRg")) << "a name is there: RG first";
    auto* tabs = child<QTabWidget>(w, "pgcCadastro");
    EXPECT_EQ(tabs->tabText(0), "Informações Pessoais");
    EXPECT_EQ(tabs->tabText(1), "Informações Residenciais");
    EXPECT_EQ(child<QComboBox>(w, "cmbEstado")->count(), 27);

    type(child<QLineEdit>(w, "edtRg"), "123");
    key(child<QLineEdit>(w, "edtRg"), Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), child<QLineEdit>(w, "edtCpf")) << "Enter moves to the next field";
    // Enter on the last field of the first tab brings the second tab forward.
    child<QComboBox>(w, "cmbTiposang")->setFocus();
    key(child<QComboBox>(w, "cmbTiposang"), Qt::Key_Return);
    EXPECT_EQ(tabs->currentIndex(), 1);
    type(child<QLineEdit>(w, "edtCidade"), "Campinas");
    EXPECT_TRUE(w.isVisible()) << "Enter never closes the form";

    child<QPushButton>(w, "sbtOk")->click();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.result(), QDialog::Accepted);
    ASSERT_TRUE(w.saved());
    const QVariantMap stored = row("PACIENTES", w.saved()->codigo);
    EXPECT_EQ(stored.value("NOME").toString(), "Maria Souza");
    EXPECT_EQ(stored.value("RG").toString(), "123");
    EXPECT_EQ(stored.value("CIDADE").toString(), "Campinas");
    EXPECT_EQ(stored.value("SEXO").toString(), "") << "unknown stays unknown";
    EXPECT_EQ(w.saved()->nome, "Maria Souza");
}

TEST_F(RegistrationWindows, PatientFormAsksBeforeEveryWayOutWithChanges)
{
    const int codigo = addPatient("Carlos", "9");
    const QVariantMap before = row("PACIENTES", codigo);
    // Cancelar, Esc and the title bar's close button, each answered Cancel (stay), then No.
    const std::function<void(TfrmCadastroPacientes&)> ways[] = {
        [](TfrmCadastroPacientes& w) { w.findChild<QPushButton*>("sbtCancelar")->click(); },
        [](TfrmCadastroPacientes& w) { key(&w, Qt::Key_Escape); },
        [](TfrmCadastroPacientes& w) { w.close(); },
    };
    for (const auto& leave : ways) {
        TfrmCadastroPacientes w(*dm);
        ASSERT_TRUE(w.prepareUpdate(codigo));
        w.show();
        settle();
        EXPECT_EQ(child<QLabel>(w, "lblCodigo")->text(), "Código:");
        EXPECT_EQ(child<QLineEdit>(w, "edtCodigo")->text(), QString::number(codigo));
        EXPECT_EQ(QApplication::focusWidget(), child<QLineEdit>(w, "edtRg"));
        type(child<QLineEdit>(w, "edtRg"), "99");
        messages.shown.clear();
        messages.answers = {MsgAnswer::Cancel};
        leave(w);
        settle();
        ASSERT_EQ(messages.shown.size(), 1);
        EXPECT_EQ(messages.shown[0].text, "Deseja salvar as alterações?");
        EXPECT_TRUE(w.isVisible());
        messages.answers = {MsgAnswer::No};
        leave(w);
        settle();
        EXPECT_FALSE(w.isVisible());
        EXPECT_FALSE(w.saved());
        EXPECT_EQ(row("PACIENTES", codigo), before) << "nothing saved";
    }
    // Unchanged: closes without a question.
    TfrmCadastroPacientes w(*dm);
    ASSERT_TRUE(w.prepareUpdate(codigo));
    w.show();
    messages.shown.clear();
    key(&w, Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_F(RegistrationWindows, PatientFormRefusalKeepsTheWindowAndFocusesTheField)
{
    TfrmCadastroPacientes w(*dm);
    w.prepareAdd();
    w.show();
    settle();
    EXPECT_EQ(QApplication::focusWidget(), child<QLineEdit>(w, "edtNome"));
    type(child<QLineEdit>(w, "edtNome"), " ");
    child<QTabWidget>(w, "pgcCadastro")->setCurrentIndex(1);
    child<QPushButton>(w, "sbtOk")->click();
    EXPECT_TRUE(w.isVisible());
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].text, "Digite o nome do paciente ...");
    EXPECT_EQ(child<QTabWidget>(w, "pgcCadastro")->currentIndex(), 0);
    EXPECT_EQ(QApplication::focusWidget(), child<QLineEdit>(w, "edtNome"));
    EXPECT_EQ(count("PACIENTES"), 0);

    int helped = 0;
    setHelpHandler([&](int context) { helped = context; });
    key(&w, Qt::Key_F1);
    EXPECT_EQ(helped, 6);
    helped = 0;
    child<QPushButton>(w, "sbtAjuda")->click();
    EXPECT_EQ(helped, 6);
    setHelpHandler({});
    messages.answers = {MsgAnswer::No};
    w.close();
}

TEST_F(RegistrationWindows, EditPatientEntryPoint)
{
    const int codigo = addPatient("Paulo");
    // The form runs modally: the timer plays the user.
    QTimer::singleShot(0, [] {
        auto* w = qobject_cast<TfrmCadastroPacientes*>(QApplication::activeModalWidget());
        ASSERT_NE(w, nullptr);
        w->findChild<QLineEdit*>("edtNome")->end(false);
        type(w->findChild<QLineEdit*>("edtNome"), " Filho");
        w->findChild<QPushButton*>("sbtOk")->click();
    });
    const std::optional<SavedPatient> updated = editPatient(*dm, RegistrationMode::Atualiza, codigo);
    ASSERT_TRUE(updated);
    EXPECT_EQ(updated->codigo, codigo);
    EXPECT_EQ(updated->nome, "Paulo Filho");

    QTimer::singleShot(0, [] {
        auto* w = qobject_cast<TfrmCadastroPacientes*>(QApplication::activeModalWidget());
        ASSERT_NE(w, nullptr);
        w->findChild<QPushButton*>("sbtOk")->click();
    });
    const std::optional<SavedPatient> added = editPatient(*dm, RegistrationMode::Add, 0, "Novo Paciente");
    ASSERT_TRUE(added);
    EXPECT_NE(added->codigo, codigo);
    EXPECT_EQ(row("PACIENTES", added->codigo).value("NOME").toString(), "Novo Paciente");

    QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
    EXPECT_FALSE(editPatient(*dm, RegistrationMode::Add, 0, "Desistiu"));
    EXPECT_FALSE(editPatient(*dm, RegistrationMode::Atualiza, 4242)) << "no such patient: nothing opens";
    EXPECT_EQ(count("PACIENTES"), 2);
}

TEST_F(RegistrationWindows, DoctorWindowStatesAndButtons)
{
    TfrmCadastroMedicos w(*dm);
    w.show();
    settle();
    EXPECT_EQ(w.windowTitle(), "Cadastro de Médicos");
    EXPECT_EQ(child<QLabel>(w, "lblCodigo")->text(), "Nenhum médico cadastrado!");
    EXPECT_FALSE(child<QLineEdit>(w, "edtCodigo")->isVisible());
    for (const char* name : {"sbtAlterar", "sbtDel", "sbtFind", "sbtAtualizar"})
        EXPECT_FALSE(child<QPushButton>(w, name)->isEnabled()) << name;
    for (const char* name : {"sbtAdd", "sbtPrimeiro", "sbtUltimo"})
        EXPECT_TRUE(child<QPushButton>(w, name)->isEnabled()) << name;
    EXPECT_TRUE(child<QLineEdit>(w, "edtNome")->isReadOnly());

    child<QPushButton>(w, "sbtAdd")->click();
    EXPECT_EQ(child<QLabel>(w, "lblCodigo")->text(), "Adicionando um novo médico");
    EXPECT_EQ(child<QPushButton>(w, "sbtDel")->text(), "&Cancelar");
    EXPECT_EQ(child<QPushButton>(w, "sbtDel")->toolTip(), "Cancelar inclusão ou alteração do registro");
    EXPECT_FALSE(child<QPushButton>(w, "sbtPrimeiro")->isEnabled());
    EXPECT_FALSE(child<QLineEdit>(w, "edtNome")->isReadOnly());
    EXPECT_EQ(QApplication::focusWidget(), child<QLineEdit>(w, "edtNome"));
    EXPECT_EQ(child<QComboBox>(w, "cmbEstado")->count(), 28) << "the empty entry, then every state";
    EXPECT_TRUE(child<QComboBox>(w, "cmbEstado")->isEditable());
    type(child<QLineEdit>(w, "edtNome"), "Dr. Pedro");
    type(child<QComboBox>(w, "cmbNaturalidadeestado")->lineEdit(), "sp1");
    EXPECT_EQ(child<QComboBox>(w, "cmbNaturalidadeestado")->currentText(), "") << "only upper-case letters";
    type(child<QComboBox>(w, "cmbNaturalidadeestado")->lineEdit(), "MGX");
    EXPECT_EQ(child<QComboBox>(w, "cmbNaturalidadeestado")->currentText(), "MG");

    child<QPushButton>(w, "sbtAtualizar")->click();
    EXPECT_EQ(child<QLabel>(w, "lblCodigo")->text(), "Código:");
    EXPECT_EQ(child<QPushButton>(w, "sbtDel")->text(), "&Excluir");
    EXPECT_TRUE(child<QPushButton>(w, "sbtAlterar")->isEnabled());
    EXPECT_TRUE(child<QLineEdit>(w, "edtCodigo")->isVisible());
    const int codigo = child<QLineEdit>(w, "edtCodigo")->text().toInt();
    EXPECT_EQ(row("MEDICOS", codigo).value("NOME").toString(), "Dr. Pedro");
    EXPECT_EQ(row("MEDICOS", codigo).value("NATURALIDADEESTADO").toString(), "MG");

    // Closing while editing with an empty name: the message, and the window stays in Editing.
    child<QPushButton>(w, "sbtAlterar")->click();
    child<QLineEdit>(w, "edtNome")->selectAll();
    key(child<QLineEdit>(w, "edtNome"), Qt::Key_Delete);
    messages.shown.clear();
    messages.answers = {MsgAnswer::Yes};
    w.close();
    settle();
    EXPECT_TRUE(w.isVisible());
    ASSERT_EQ(messages.texts(), QStringList({"Deseja salvar as alterações?", "Campo NOME é obrigatório!"}));
    EXPECT_EQ(child<QPushButton>(w, "sbtDel")->text(), "&Cancelar");
    EXPECT_EQ(QApplication::focusWidget(), child<QLineEdit>(w, "edtNome"));
    messages.answers = {MsgAnswer::No};
    key(&w, Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(row("MEDICOS", codigo).value("NOME").toString(), "Dr. Pedro");
}

TEST_F(RegistrationWindows, DoctorSearchWindowChoosesByDoubleClick)
{
    addDoctor("Dr. Zeca");
    const int ana = addDoctor("Dra. Ana D'Ávila");
    TfrmConsultaMedicos search(*dm);
    search.show();
    settle();
    EXPECT_EQ(search.windowTitle(), "Assistente de Consulta");
    EXPECT_EQ(QApplication::focusWidget(), child<QLineEdit>(search, "edtPesquisa"));
    auto* localizar = child<QPushButton>(search, "sbtLocalizar");
    EXPECT_TRUE(localizar->isEnabled()) << "starts enabled";
    type(child<QLineEdit>(search, "edtPesquisa"), "d'á");
    localizar->click();
    auto* list = child<QTreeWidget>(search, "lvResultado");
    ASSERT_EQ(list->topLevelItemCount(), 1);
    EXPECT_EQ(list->topLevelItem(0)->text(0), QString::number(ana));
    EXPECT_EQ(list->topLevelItem(0)->text(1), "Dra. Ana D'Ávila");
    child<QLineEdit>(search, "edtPesquisa")->clear();
    EXPECT_FALSE(localizar->isEnabled());

    emit list->itemDoubleClicked(list->topLevelItem(0), 0);
    EXPECT_EQ(search.result(), QDialog::Accepted);
    EXPECT_EQ(search.chosenCodigo(), ana);

    // The registration window makes the chosen doctor current.
    TfrmCadastroMedicos w(*dm, "Dr. Zeca");
    w.show();
    settle();
    EXPECT_EQ(child<QLineEdit>(w, "edtNome")->text(), "Dr. Zeca");
    QTimer::singleShot(0, [] {
        auto* s = qobject_cast<TfrmConsultaMedicos*>(QApplication::activeModalWidget());
        ASSERT_NE(s, nullptr);
        s->findChild<QComboBox*>("cmbConsultar")->setCurrentIndex(0);
        type(s->findChild<QLineEdit*>("edtPesquisa"), "ana");
        s->sbtLocalizarClick();
        auto* l = s->findChild<QTreeWidget*>("lvResultado");
        emit l->itemDoubleClicked(l->topLevelItem(0), 0);
    });
    child<QPushButton>(w, "sbtFind")->click();
    EXPECT_EQ(child<QLineEdit>(w, "edtNome")->text(), "Dra. Ana D'Ávila");
    EXPECT_EQ(child<QLineEdit>(w, "edtCodigo")->text(), QString::number(ana));
    w.close();
}
