// The browser's "Localizar Paciente": the patient by a part of the name (one part that both
// patients share, one that only the examined one has), then the exam by its diagnosis, which
// makes that patient and that exam current. Nothing is written.
#include "RoadPeople.h"
#include "step_search_browser.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>

namespace lumetra::road {
namespace {

const QString kFirst = QString::fromUtf8(kFirstPatient);
const QString kSecond = QString::fromUtf8(kSecondPatient);

/// Opens the search panel with "Localizar Paciente"; the search tip, when the workstation shows
/// it, is read and closed.
QWidget* openSearch(Driver& d, QWidget* b, bool shootTip)
{
    d.click(d.actionButton(b, QStringLiteral("tbLocPacExam")));
    QWidget* panel = d.child(b, QStringLiteral("pnlFindPac"));
    if (!d.waitUntil([&] { return panel->isVisible(); }, 10000))
        d.fail(QStringLiteral("o painel \"Localizar Paciente\" não abriu"));
    // The tip opens with the panel exactly when its check box comes up ticked.
    if (d.child<QCheckBox>(b, QStringLiteral("cbDicas"))->isChecked()) {
        QWidget* tip = d.window(QStringLiteral("frmDica"));
        if (shootTip)
            d.shot(QStringLiteral("dica-de-busca"), tip);
        d.click(tip, QStringLiteral("btnOK"));
        d.expect(d.waitClosed(QStringLiteral("frmDica"), 5000), QStringLiteral("a dica de busca não fechou"));
    }
    return panel;
}

/// Chooses a search mode, types the text and presses "Localizar"; answers the names found.
QStringList find(Driver& d, QWidget* b, int mode, const QString& text)
{
    browser::clickCaption(d, d.child<QRadioButton>(b, QStringLiteral("rgpPaciente%1").arg(mode)));
    d.expect(d.child<QRadioButton>(b, QStringLiteral("rgpPaciente%1").arg(mode))->isChecked(),
             QStringLiteral("o modo de busca %1 não ficou escolhido").arg(mode));
    auto* edit = d.child<QLineEdit>(b, QStringLiteral("edtFind"));
    d.type(edit, text);
    d.click(b, QStringLiteral("btnLocPac1"));
    auto* grid = d.child<QAbstractItemView>(b, QStringLiteral("dbGridPacLoc"));
    auto* ver = d.child<QAbstractButton>(b, QStringLiteral("btnLocDBGrid1"));
    d.expect(d.waitUntil([&] { return ver->isEnabled(); }, 10000),
             QStringLiteral("\"Ver paciente\" não foi habilitado pela busca de \"%1\"").arg(text));
    return browser::column(grid, QStringLiteral("Nome"));
}

/// find(), expecting exactly those names in the result grid.
void expectFound(Driver& d, QWidget* b, int mode, const QString& text, const QStringList& wanted)
{
    const QStringList names = find(d, b, mode, text);
    d.log(QStringLiteral("\"%1\": %2").arg(text, names.join(QStringLiteral(", "))));
    d.expect(names == wanted,
             QStringLiteral("\"%1\" deveria achar %2, achou: %3")
                 .arg(text, wanted.join(QStringLiteral(", ")), names.join(QStringLiteral(", "))));
}

void search(Driver& d)
{
    QWidget* b = browser::open(d);
    d.shot(QStringLiteral("navegador"), b);

    // A part of the name in another case than stored: both patients.
    openSearch(d, b, true);
    expectFound(d, b, 1, QStringLiteral("silva"), {kFirst, kSecond});
    d.shot(QStringLiteral("pesquisa-nome"), b);

    // A part only the second name has: that patient alone, made current by "Ver paciente".
    expectFound(d, b, 1, QStringLiteral("Santos"), {kSecond});
    d.shot(QStringLiteral("pesquisa"), b);
    d.click(b, QStringLiteral("btnLocDBGrid1"));
    QWidget* panel = d.child(b, QStringLiteral("pnlFindPac"));
    d.expect(d.waitUntil([&] { return !panel->isVisible(); }, 5000),
             QStringLiteral("\"Ver paciente\" não fechou o painel de busca"));
    auto* nome = d.child<QLabel>(b, QStringLiteral("lblNome"));
    d.expect(d.waitUntil([&] { return nome->text() == kSecond; }, 5000),
             QStringLiteral("\"Ver paciente\" deixou como atual \"%1\"").arg(nome->text()));

    // The exam by a word of its diagnosis, typed in upper case: its patient, then the exam
    // itself selected with its diagnosis shown.
    openSearch(d, b, false);
    expectFound(d, b, 5, QStringLiteral("CERATOCONE"), {kSecond});
    d.shot(QStringLiteral("pesquisa-diagnostico"), b);
    d.click(b, QStringLiteral("btnLocDBGrid1"));
    auto* list = d.child<QListWidget>(b, QStringLiteral("lswPrincipal"));
    auto* diag = d.child<QPlainTextEdit>(b, QStringLiteral("memDiag"));
    QWidget* detail = d.child(b, QStringLiteral("pnlInfoExame"));
    d.expect(d.waitUntil([&] { return !list->selectedItems().isEmpty() && detail->isVisible(); }, 10000),
             QStringLiteral("\"Ver paciente\" não selecionou o exame do diagnóstico"));
    d.expect(nome->text() == kSecond, QStringLiteral("o exame foi aberto sob \"%1\"").arg(nome->text()));
    d.expect(diag->toPlainText().contains(QString::fromUtf8(kDiagnosis), Qt::CaseInsensitive),
             QStringLiteral("o exame selecionado tem o diagnóstico \"%1\"").arg(diag->toPlainText()));
    if (!list->selectedItems().isEmpty())
        d.log(QStringLiteral("exame achado: %1 (código %2), diagnóstico \"%3\"")
                  .arg(list->selectedItems().first()->text())
                  .arg(list->selectedItems().first()->data(Qt::UserRole).toInt())
                  .arg(diag->toPlainText()));
    d.shot(QStringLiteral("navegador-exame"), b);

    browser::close(d, b);
    d.quitProgram();
}

} // namespace
LUMETRA_ROAD_STEP("search", search);
} // namespace lumetra::road
