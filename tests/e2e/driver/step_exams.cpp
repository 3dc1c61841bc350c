// The exams of the day: in the browser the operator finds the second patient, "Maria Silva
// Santos", by typing her name (the first patient's name is a prefix of hers), takes a normal
// exam of both eyes through the new exam wizard, looking at each eye's first map and typing the
// diagnosis, then an orthokeratology exam of the right eye with its four captures' maps.
#include "RoadDriver.h"
#include "RoadPeople.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace lumetra::road {
namespace {

/// The eye's current step in the wizard (1 capture .. 4 save, 5 finished): its check marks.
int stepOf(QWidget* wizard, const QString& eye)
{
    int done = 0;
    for (int k = 1; k <= 4; ++k)
        if (auto* mark = wizard->findChild<QLabel*>(QStringLiteral("ImgStep%1%2").arg(k).arg(eye));
            mark && mark->isVisibleTo(wizard))
            ++done;
    return done + 1;
}

/// One press of the eye's "Executar" and the step it runs, to its end; a window it opens may be
/// pictured on the way (the capture window, which closes by itself).
void execute(Driver& d, QWidget* wizard, const QString& eye, int step, const QString& passingWindow = {},
             const QString& shotName = {})
{
    auto* run = d.child<QPushButton>(wizard, eye == QLatin1String("D") ? QStringLiteral("sButton2")
                                                                       : QStringLiteral("sButton3"));
    d.expect(stepOf(wizard, eye) == step,
             QStringLiteral("olho %1: passo %2, esperado %3").arg(eye).arg(stepOf(wizard, eye)).arg(step));
    d.click(run);
    if (!passingWindow.isEmpty())
        d.tryShot(shotName, passingWindow);
    if (!d.waitUntil([&] { return stepOf(wizard, eye) == step + 1; }, 60000))
        d.fail(QStringLiteral("olho %1: o passo %2 não terminou; janelas: %3")
                   .arg(eye)
                   .arg(step)
                   .arg(d.openWindows()));
}

/// The map step: the map module's window opens over the wizard; looked at and closed.
void firstMap(Driver& d, QWidget* wizard, const QString& eye, const QString& windowClass,
              const QString& shotName)
{
    auto* run = d.child<QPushButton>(wizard, eye == QLatin1String("D") ? QStringLiteral("sButton2")
                                                                       : QStringLiteral("sButton3"));
    d.expect(stepOf(wizard, eye) == 3, QStringLiteral("olho %1: o mapa não é o passo atual").arg(eye));
    d.click(run);
    QWidget* map = d.window(windowClass, 60000);
    d.log(QStringLiteral("primeiro mapa: ") + Driver::describe(map));
    d.shot(shotName, map);
    d.click(map, QStringLiteral("btnFechar"));
    d.expect(d.waitClosed(windowClass), QStringLiteral("a janela do mapa não fechou"));
    if (!d.waitUntil([&] { return stepOf(wizard, eye) == 4; }, 20000))
        d.fail(QStringLiteral("olho %1: o passo do mapa não terminou").arg(eye));
}

void save(Driver& d, QWidget* wizard, const QString& eye, bool picture = false)
{
    auto* run = d.child<QPushButton>(wizard, eye == QLatin1String("D") ? QStringLiteral("sButton2")
                                                                       : QStringLiteral("sButton3"));
    d.click(run);
    if (picture)
        d.shot(QStringLiteral("exame-gravado"),
               d.message(QStringLiteral("Exame gravado com sucesso"), 60000));
    d.answer(QStringLiteral("Exame gravado com sucesso"), QStringLiteral("OK"), 60000);
    if (!d.waitUntil([&] { return stepOf(wizard, eye) == 5; }, 20000))
        d.fail(QStringLiteral("olho %1: o exame não foi gravado").arg(eye));
}

QWidget* openWizard(Driver& d, QWidget* browser, const QString& action)
{
    d.click(d.actionButton(browser, action));
    QWidget* wizard = d.window(QStringLiteral("frmNovoExame"));
    auto* patient = d.child<QLabel>(wizard, QStringLiteral("DBlblPaciente"));
    if (patient->text() != QString::fromUtf8(kSecondPatient))
        d.fail(QStringLiteral("o assistente abriu para \"%1\"").arg(patient->text()));
    d.choose(d.child<QComboBox>(wizard, QStringLiteral("ComboMedicos")), QString::fromUtf8(kDoctor));
    return wizard;
}

void closeWizard(Driver& d, QWidget* wizard)
{
    auto* close = d.child<QPushButton>(wizard, QStringLiteral("btnFEC"));
    d.expect(close->text().remove(QLatin1Char('&')) == QLatin1String("Fechar"),
             QStringLiteral("o botão de fechar diz \"%1\" com os exames gravados").arg(close->text()));
    d.click(close);
    d.expect(d.waitClosed(QStringLiteral("frmNovoExame")), QStringLiteral("o assistente não fechou"));
}

void exams(Driver& d)
{
    QWidget* main = d.mainWindow();
    d.click(main, QStringLiteral("btnBrowser"));
    QWidget* browser = d.window(QStringLiteral("frmExames"));
    d.shot(QStringLiteral("navegador"), browser);

    // The patient by her name: the first patient's name alone picks the first patient; the
    // whole name picks the second.
    auto* find = d.child<QLineEdit>(browser, QStringLiteral("edtFindGrid"));
    auto* name = d.child<QLabel>(browser, QStringLiteral("lblNome"));
    const QString first = QString::fromUtf8(kFirstPatient), second = QString::fromUtf8(kSecondPatient);
    d.type(find, first);
    d.expect(d.waitUntil([&] { return name->text() == first; }, 5000),
             QStringLiteral("\"%1\" digitado mostra \"%2\"").arg(first, name->text()));
    d.type(find, second.mid(first.size()), false);
    if (!d.waitUntil([&] { return name->text() == second; }, 5000))
        d.fail(QStringLiteral("\"%1\" digitado mostra \"%2\"").arg(second, name->text()));
    d.log(QStringLiteral("paciente escolhido: %1 %2")
              .arg(d.child<QLabel>(browser, QStringLiteral("lblID"))->text(), name->text()));
    d.shot(QStringLiteral("navegador-paciente"), browser);

    // The normal exam of both eyes.
    QWidget* wizard = openWizard(d, browser, QStringLiteral("tbNovoExamePac"));
    d.shot(QStringLiteral("novo-exame"), wizard);
    const struct
    {
        const char* eye;
        const char* diagnosis;
        const char* observations;
        const char* observation;
        const char* shot;
    } eyes[] = {{"D", "Memo3", "Memo4", kObservationOD, "primeiro-mapa-od"},
                {"S", "Memo1", "Memo2", kObservationOS, "primeiro-mapa-os"}};
    for (const auto& e : eyes) {
        const QString eye = QString::fromLatin1(e.eye);
        // The capture window of the module captures by itself (the workstation's automatic capture).
        if (eye == QLatin1String("D"))
            execute(d, wizard, eye, 1, QStringLiteral("frmCaptura"), QStringLiteral("captura-olho"));
        else
            execute(d, wizard, eye, 1);
        execute(d, wizard, eye, 2); // ring detection
        if (eye == QLatin1String("D"))
            d.shot(QStringLiteral("novo-exame-aneis"), wizard);
        firstMap(d, wizard, eye, QStringLiteral("MapWindow"), QString::fromLatin1(e.shot));
        // The enlarged wizard shows the eye's diagnosis and observations.
        d.type(d.child<QPlainTextEdit>(wizard, QString::fromLatin1(e.diagnosis)),
               QString::fromUtf8(kDiagnosis));
        d.type(d.child<QPlainTextEdit>(wizard, QString::fromLatin1(e.observations)),
               QString::fromUtf8(e.observation));
        if (eye == QLatin1String("D"))
            d.shot(QStringLiteral("novo-exame-diagnostico"), wizard);
        save(d, wizard, eye, eye == QLatin1String("D"));
    }
    d.shot(QStringLiteral("novo-exame-gravado"), wizard);
    closeWizard(d, wizard);

    // The orthokeratology exam of the right eye: four captures in one run, their maps together.
    wizard = openWizard(d, browser, QStringLiteral("tbExameOrtoPac"));
    d.expect(
        wizard->windowTitle().endsWith(QStringLiteral(" - Ortoceratologia")),
        QStringLiteral("o assistente de ortoceratologia tem o título \"%1\"").arg(wizard->windowTitle()));
    d.shot(QStringLiteral("novo-exame-orto"), wizard);
    execute(d, wizard, QStringLiteral("D"), 1, QStringLiteral("frmCaptura"), QStringLiteral("captura-orto"));
    execute(d, wizard, QStringLiteral("D"), 2);
    firstMap(d, wizard, QStringLiteral("D"), QStringLiteral("CompareWindow"),
             QStringLiteral("primeiro-mapa-orto"));
    d.type(d.child<QPlainTextEdit>(wizard, QStringLiteral("Memo3")), QString::fromUtf8(kOrthoDiagnosis));
    save(d, wizard, QStringLiteral("D"));
    closeWizard(d, wizard);

    // The browser lists the new exams under the patient.
    d.shot(QStringLiteral("navegador-exames"), browser);
    d.expect(name->text() == second,
             QStringLiteral("o navegador mostra \"%1\" depois dos exames").arg(name->text()));
    d.click(browser, QStringLiteral("sButton2"));
    d.expect(d.waitClosed(QStringLiteral("frmExames")), QStringLiteral("o navegador não fechou"));
    d.quitProgram();
}

} // namespace
LUMETRA_ROAD_STEP("exams", exams);
} // namespace lumetra::road
