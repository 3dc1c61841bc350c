// The doctor looks at the new exam in the exam browser: the axial, tangential, refractive and
// elevation maps, the mini map of the detail panel, both eyes side by side ("Duplo"), the
// difference between the normal and the orthokeratology exam of one eye ("Diferencial"), and a
// sample exam of the "Exemplos" tab. Looking writes nothing: before it starts, the step keeps a
// copy of the settings and of the database as they were, for the stage's check to compare.
#include "RoadDriver.h"
#include "step_maps_kit.h"

#include "ScreenGrab.h"

#include <QDir>
#include <QFile>
#include <QTabWidget>

namespace lumetra::road {
namespace {

using namespace kit;

/// The workstation's settings and database as they are before the maps are looked at, under
/// scratch/antes-mapas laid out as a workstation of its own: VK1200-antes.ini is the settings file
/// as it was, VK1200.ini the same naming the copy's own database directory, to read it back.
/// The database is at rest: nothing has been written since the program started.
void keepStateBefore(Driver& d)
{
    const QDir ws(d.workstation());
    const QDir before(QDir(d.scratch()).filePath(QStringLiteral("antes-mapas")));
    QDir().mkpath(before.filePath(QStringLiteral("BancoDados")));
    for (const QString& rel : {QStringLiteral("Conexao.ini"), QStringLiteral("BancoDados/DATABASE.GDB")}) {
        QFile::remove(before.filePath(rel));
        d.expect(QFile::copy(ws.filePath(rel), before.filePath(rel)), QStringLiteral("cópia de ") + rel);
    }
    QFile settings(ws.filePath(QStringLiteral("VK1200.ini")));
    if (!settings.open(QIODevice::ReadOnly))
        d.fail(QStringLiteral("VK1200.ini não pôde ser lido"));
    const QByteArray text = settings.readAll();
    QFile copy(before.filePath(QStringLiteral("VK1200-antes.ini")));
    if (!copy.open(QIODevice::WriteOnly | QIODevice::Truncate))
        d.fail(QStringLiteral("cópia de VK1200.ini não gravada"));
    copy.write(text);
    // The copy's own database directory, for reading it back as it was.
    QByteArray own;
    for (const QByteArray& line : text.split('\n'))
        own += (line.startsWith("BANCODADOS=")
                    ? "BANCODADOS=" + before.filePath(QStringLiteral("BancoDados")).toLocal8Bit() +
                          (line.endsWith('\r') ? "\r" : "")
                    : line) +
               '\n';
    own.chop(1);
    QFile work(before.filePath(QStringLiteral("VK1200.ini")));
    d.expect(work.open(QIODevice::WriteOnly | QIODevice::Truncate) && work.write(own) == own.size(),
             QStringLiteral("VK1200.ini da cópia não gravado"));
}

/// Presses a single-map button with an exam (or example) selected: the module's map window,
/// its picture, closed again.
void showMap(Driver& d, QWidget* browser, const QString& module, const QString& shot)
{
    QWidget* map =
        openWith(d, d.child(browser, QStringLiteral("btnMapa") + module), QStringLiteral("MapWindow"));
    auto* view = d.child(map, QStringLiteral("mapView"));
    d.waitUntil([&] { return view->isVisible() && view->width() > 100; }, 5000);
    waitForWaitWindow(d);
    settledShot(d, shot, map);
    closeWith(d, map, QStringLiteral("btnFechar"));
}

/// Presses a comparison button: the module's selection dialog with what it offers, then the
/// comparison window, closed again.
void showComparison(Driver& d, QWidget* browser, const QString& module, const QString& shot)
{
    QWidget* wizard = openWith(d, d.child(browser, QStringLiteral("btnMapa") + module),
                               QStringLiteral("frmWizardComparacao"));
    auto* list = d.child<QListWidget>(wizard, QStringLiteral("lstExames"));
    QStringList offered, checked;
    for (int i = 0; i < list->count(); ++i) {
        offered << list->item(i)->text();
        if (list->item(i)->checkState() == Qt::Checked)
            checked << list->item(i)->text();
    }
    d.log(QStringLiteral("%1 oferece: %2; marcados: %3")
              .arg(module, offered.join(QStringLiteral(" | ")), checked.join(QStringLiteral(" | "))));
    settledShot(d, shot + QStringLiteral("-selecao"), wizard);
    auto* compare = d.child(wizard, QStringLiteral("btnComparar"));
    if (!compare->isEnabled())
        d.fail(QStringLiteral("%1: a seleção oferecida não compara: %2")
                   .arg(module, d.child<QLabel>(wizard, QStringLiteral("lblProblema"))->text()));
    QWidget* window = openWith(d, compare, QStringLiteral("frmComparacao"));
    waitForWaitWindow(d);
    settledShot(d, shot, window);
    closeWith(d, window, QStringLiteral("btnFechar"));
}

void maps(Driver& d)
{
    keepStateBefore(d);
    QWidget* browser = browser::open(d);
    choosePatient(d, browser, QString::fromUtf8(kDoctor), QString::fromUtf8(kSecondPatient));
    auto* list = d.child<QListWidget>(browser, QStringLiteral("lswPrincipal"));
    if (!d.waitUntil(
            [&] {
                return !examItems(list, QStringLiteral("OD")).isEmpty() &&
                       !examItems(list, QStringLiteral("OS")).isEmpty();
            },
            10000))
        d.fail(QStringLiteral("%1 não tem exames dos dois olhos (%2 itens)")
                   .arg(QString::fromUtf8(kSecondPatient))
                   .arg(list->count()));

    // The new exam: its right eye, taken first. A click shows the map buttons.
    QListWidgetItem* exam = firstExamOf(d, list, QStringLiteral("OD"));
    d.log(QStringLiteral("exame: ") + exam->text());
    clickItem(d, list, exam);
    settledShot(d, QStringLiteral("navegador-exames"), browser);
    showMap(d, browser, QStringLiteral("Axial"), QStringLiteral("mapa-axial"));
    showMap(d, browser, QStringLiteral("Tangencial"), QStringLiteral("mapa-tangencial"));
    showMap(d, browser, QStringLiteral("Refrativo"), QStringLiteral("mapa-refrativo"));
    showMap(d, browser, QStringLiteral("Elevacao"), QStringLiteral("mapa-elevacao"));

    // A double click opens the detail panel, whose mini map draws itself when "Automático" is
    // on and on a click otherwise.
    clickItem(d, list, exam, true);
    auto* panel = d.child(browser, QStringLiteral("pnlInfoExame"));
    if (!d.waitUntil([&] { return panel->isVisible(); }, 5000))
        d.fail(QStringLiteral("o painel de detalhes não abriu"));
    auto* mini = d.child<QLabel>(browser, QStringLiteral("imgMiniMapa"));
    auto drawn = [&] { return !mini->pixmap().isNull(); };
    if (!d.waitUntil(drawn, 3000)) {
        QPointer<QLabel> target(mini);
        d.perform([target] {
            if (target)
                QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, target->rect().center());
        });
    }
    if (!d.waitUntil(drawn, 15000))
        d.fail(QStringLiteral("o mini mapa não foi desenhado"));
    const int miniColours = test::distinctColours(mini->pixmap().toImage());
    d.log(QStringLiteral("mini mapa: %1 cores").arg(miniColours));
    d.expect(miniColours >= 20, QStringLiteral("o mini mapa tem só %1 cores").arg(miniColours));
    settledShot(d, QStringLiteral("minimapa"), browser);

    // Both eyes side by side; then two exams of one eye: the eye with the orthokeratology exam
    // has two, the normal exam and the one with the lens, which is what "Diferencial" offers
    // and picks by itself.
    showComparison(d, browser, QStringLiteral("Duplo"), QStringLiteral("duplo"));
    showComparison(d, browser, QStringLiteral("Diferencial"), QStringLiteral("diferencial"));

    // A sample exam: the first row of the examples ("Ceratocone - Central") and its first item.
    auto* tabs = d.child<QTabWidget>(browser, QStringLiteral("pcExames"));
    d.showTab(tabs, QStringLiteral("Exemplos"));
    if (!d.waitUntil(
            [&] { return list->count() > 0 && list->item(0)->text().startsWith(QStringLiteral("OD - ")); },
            5000))
        d.fail(QStringLiteral("a aba Exemplos não listou os exemplos"));
    clickItem(d, list, list->item(0));
    settledShot(d, QStringLiteral("exemplos"), browser);
    showMap(d, browser, QStringLiteral("Axial"), QStringLiteral("exemplo-axial"));
    d.showTab(tabs, QStringLiteral("Pacientes"));

    closeWith(d, browser, QStringLiteral("sButton2"));
    d.quitProgram();
}

} // namespace
LUMETRA_ROAD_STEP("maps", maps);
} // namespace lumetra::road
