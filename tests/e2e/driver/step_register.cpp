// The receptionist registers the clinic's doctor in "Médicos", then two patients through the
// browser's "Novo Paciente": "Maria Silva" and "Maria Silva Santos", whose names are a prefix
// of one another. With the workstation's automatic exam on, the new exam wizard opens after
// each registration; no exam is taken today at the reception desk, so it is closed.
#include "RoadDriver.h"
#include "RoadPeople.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

namespace lumetra::road {
namespace {

void fill(Driver& d, QWidget* form, const QList<Field>& fields)
{
    auto* tabs = d.child<QTabWidget>(form, QStringLiteral("pgcCadastro"));
    for (const Field& f : fields) {
        QWidget* control = d.child<QWidget>(form, QString::fromLatin1(f.control));
        // The field's tab comes to the front first, as the user clicks it.
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->widget(i)->isAncestorOf(control) && tabs->currentIndex() != i)
                d.showTab(tabs, tabs->tabText(i));
        if (auto* combo = qobject_cast<QComboBox*>(control))
            d.choose(combo, QString::fromUtf8(f.value));
        else
            d.type(control, QString::fromUtf8(f.value));
    }
    if (tabs->currentIndex() != 0)
        d.showTab(tabs, tabs->tabText(0));
}

void registerDoctor(Driver& d, QWidget* main)
{
    d.click(main, QStringLiteral("btnDoctor"));
    QWidget* w = d.window(QStringLiteral("frmCadastroMedicos"));
    d.shot(QStringLiteral("medicos-vazio"), w);
    d.click(w, QStringLiteral("sbtAdd"));
    fill(d, w, doctorFields());
    d.shot(QStringLiteral("medicos-novo"), w);
    d.click(w, QStringLiteral("sbtAtualizar"));
    auto* code = d.child<QLineEdit>(w, QStringLiteral("edtCodigo"));
    d.expect(d.waitUntil([&] { return code->isVisible() && !code->text().isEmpty(); }, 10000),
             QStringLiteral("o médico gravado não mostra seu código"));
    d.expect(d.child<QLineEdit>(w, QStringLiteral("edtNome"))->text() == QString::fromUtf8(kDoctor),
             QStringLiteral("o cadastro não mostra o médico gravado"));
    d.shot(QStringLiteral("medicos"), w);
    d.click(w, QStringLiteral("sbtFechar"));
    d.expect(d.waitClosed(QStringLiteral("frmCadastroMedicos")),
             QStringLiteral("o cadastro de médicos não fechou"));
}

/// "Novo Paciente" of the browser, the name typed, "Continuar", the registration form filled and
/// confirmed; then the wizard that the automatic exam opens is closed.
void registerPatient(Driver& d, QWidget* browser, const char* name, const QList<Field>& fields, int number)
{
    d.click(d.actionButton(browser, QStringLiteral("tbtCadPaciente")));
    QWidget* picker = d.window(QStringLiteral("frmNovoPaciente"));
    auto* edit = d.child<QLineEdit>(picker, QStringLiteral("edtNomePac"));
    auto* grid = d.child<QAbstractItemView>(picker, QStringLiteral("DBGrid1"));
    const QString full = QString::fromUtf8(name);
    if (number == 2) {
        // The first patient's name is a prefix of this one: the list offers her while the name
        // is being typed, and no longer once it is typed whole.
        d.type(edit, QString::fromUtf8(kFirstPatient));
        d.expect(d.waitUntil(
                     [&] { return Driver::columnTexts(grid, 1).contains(QString::fromUtf8(kFirstPatient)); },
                     5000),
                 QStringLiteral("a lista do cadastro não mostra \"%1\" ao digitar")
                     .arg(QString::fromUtf8(kFirstPatient)));
        d.shot(QStringLiteral("cadastro-paciente-busca"), picker);
        d.type(edit, full.mid(int(qstrlen(kFirstPatient))), false);
        d.expect(d.waitUntil([&] { return Driver::columnTexts(grid, 1).isEmpty(); }, 5000),
                 QStringLiteral("a lista ainda mostra pacientes para \"%1\": %2")
                     .arg(full, Driver::columnTexts(grid, 1).join(QStringLiteral(", "))));
    } else {
        d.type(edit, full);
        d.shot(QStringLiteral("cadastro-paciente-nome"), picker);
    }
    d.click(picker, QStringLiteral("sButton7"));

    QWidget* form = d.window(QStringLiteral("frmCadastroPacientes"));
    d.expect(d.child<QLineEdit>(form, QStringLiteral("edtNome"))->text() == full,
             QStringLiteral("o cadastro não trouxe o nome digitado"));
    fill(d, form, fields);
    d.shot(QStringLiteral("cadastro-paciente"), form);
    d.click(form, QStringLiteral("sbtOk"));
    d.expect(d.waitClosed(QStringLiteral("frmCadastroPacientes")),
             QStringLiteral("o cadastro do paciente não fechou"));

    // The automatic exam: the wizard for the new patient, closed without an exam.
    QWidget* wizard = d.window(QStringLiteral("frmNovoExame"));
    d.expect(d.child<QLabel>(wizard, QStringLiteral("DBlblPaciente"))->text() == full,
             QStringLiteral("o assistente abriu para \"%1\", não para \"%2\"")
                 .arg(d.child<QLabel>(wizard, QStringLiteral("DBlblPaciente"))->text(), full));
    if (number == 1)
        d.shot(QStringLiteral("novo-exame-automatico"), wizard);
    d.click(wizard, QStringLiteral("btnFEC"));
    d.expect(d.waitClosed(QStringLiteral("frmNovoExame")), QStringLiteral("o assistente não fechou"));
    d.expect(d.waitClosed(QStringLiteral("frmNovoPaciente")),
             QStringLiteral("a busca de paciente não fechou"));

    // The browser shows the patient just registered.
    auto* shown = d.child<QLabel>(browser, QStringLiteral("lblNome"));
    d.expect(d.waitUntil([&] { return shown->text() == full; }, 5000),
             QStringLiteral("o navegador mostra \"%1\", não \"%2\"").arg(shown->text(), full));
}

void registration(Driver& d)
{
    QWidget* main = d.mainWindow();
    registerDoctor(d, main);

    d.click(main, QStringLiteral("btnBrowser"));
    QWidget* browser = d.window(QStringLiteral("frmExames"));
    d.shot(QStringLiteral("navegador-vazio"), browser);
    registerPatient(d, browser, kFirstPatient, firstPatientFields(), 1);
    registerPatient(d, browser, kSecondPatient, secondPatientFields(), 2);
    d.shot(QStringLiteral("navegador-pacientes"), browser);
    d.click(browser, QStringLiteral("sButton2"));
    d.expect(d.waitClosed(QStringLiteral("frmExames")), QStringLiteral("o navegador não fechou"));
    d.quitProgram();
}

} // namespace
LUMETRA_ROAD_STEP("register", registration);
} // namespace lumetra::road
