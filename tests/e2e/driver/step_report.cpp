// The doctor writes the report of the new exam: "Laudo" in the exam browser, the wizard with
// the first exam of each eye, the editor's automatic text with every numbered placeholder
// filled from the phrase tree, "Salvar Laudo", the print preview, and "Imprimir", which on a
// workstation without a printer saves the page as a PDF file (under the road's scratch folder).
#include "RoadDriver.h"
#include "step_maps_kit.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTreeWidget>
#include <QWindow>

namespace lumetra::road {
namespace {

using namespace kit;

/// Chooses the entry of the wizard's exam list that holds the exam taken
/// first of that eye (the lowest exam code; "Nenhum" holds 0).
void chooseFirstExam(Driver& d, QComboBox* combo)
{
    int wanted = -1;
    for (int i = 0; i < combo->count(); ++i) {
        const int code = combo->itemData(i).toInt();
        if (code > 0 && (wanted < 0 || code < combo->itemData(wanted).toInt()))
            wanted = i;
    }
    if (wanted < 0)
        d.fail(QStringLiteral("%1 não oferece nenhum exame").arg(combo->objectName()));
    d.choose(combo, combo->itemText(wanted));
    if (combo->currentIndex() != wanted)
        d.fail(QStringLiteral("%1 não ficou no exame %2").arg(combo->objectName(), combo->itemText(wanted)));
    d.log(QStringLiteral("%1: %2 (exame %3)")
              .arg(combo->objectName(), combo->currentText())
              .arg(combo->currentData().toInt()));
}

/// A click into a placeholder box fills the phrase tree with its groups; a double click on a
/// phrase puts it into the group's placeholder. Every group gets its first phrase that is not
/// "Em Branco" (a group of blanks only is left as it is).
void fillBox(Driver& d, QWidget* editor, const QString& name)
{
    auto* box = d.child<QPlainTextEdit>(editor, name);
    if (!box->isEnabled() || box->isReadOnly()) {
        d.log(name + QStringLiteral(": caixa sem exame"));
        return;
    }
    auto* tree = d.child<QTreeWidget>(editor, QStringLiteral("trwLaudo"));
    QPointer<QPlainTextEdit> target(box);
    d.perform([target] {
        if (target)
            QTest::mouseClick(target->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 10));
    });
    if (!d.waitUntil([&] { return tree->topLevelItemCount() > 0; }, 5000))
        d.fail(name + QStringLiteral(": a árvore de textos padrão ficou vazia"));
    QStringList chosen;
    for (int g = 0; g < tree->topLevelItemCount(); ++g) {
        QTreeWidgetItem* group = tree->topLevelItem(g);
        QTreeWidgetItem* phrase = nullptr;
        for (int c = 0; c < group->childCount() && !phrase; ++c)
            if (!group->child(c)->data(0, Qt::UserRole + 1).toString().isEmpty())
                phrase = group->child(c);
        if (!phrase)
            continue;
        const QString marker = QStringLiteral("#%1-").arg(g + 1);
        if (!box->toPlainText().contains(QStringLiteral("#%1#").arg(g + 1)) &&
            !box->toPlainText().contains(marker))
            continue; // the group has no placeholder in this box's text
        QPointer<QTreeWidget> view(tree);
        d.perform([view, group, phrase] {
            if (!view)
                return;
            group->setExpanded(true);
            view->scrollToItem(phrase);
        });
        // Through the window, as the window system delivers it: the tree tells a double click
        // from two clicks by the events' own sequence.
        d.perform([view, phrase] {
            if (!view || !view->window()->windowHandle())
                return;
            const QPoint at = view->viewport()->mapTo(view->window(), view->visualItemRect(phrase).center());
            QTest::mouseDClick(view->window()->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
        });
        if (!d.waitUntil([&] { return box->toPlainText().contains(marker); }, 5000))
            d.fail(QStringLiteral("%1: o marcador %2 não recebeu \"%3\"")
                       .arg(name)
                       .arg(g + 1)
                       .arg(phrase->text(0)));
        chosen << QStringLiteral("%1=%2").arg(g + 1).arg(phrase->text(0));
    }
    d.log(name + QStringLiteral(": ") + chosen.join(QStringLiteral("; ")));
}

/// "Imprimir" without a printer asks where to save the PDF file; with one, the print dialog.
void printToPdf(Driver& d, QWidget* editor, const QString& pdf)
{
    QFile::remove(pdf);
    d.click(editor, QStringLiteral("btnImprimir"));
    QWidget* dialog = nullptr;
    if (!d.waitUntil(
            [&] {
                return (dialog = d.findWindow(QStringLiteral("QFileDialog"))) ||
                       (dialog = d.findWindow(QStringLiteral("QPrintDialog")));
            },
            20000))
        d.fail(QStringLiteral("\"Imprimir\" não abriu diálogo; janelas: ") + d.openWindows());
    if (dialog->inherits("QPrintDialog"))
        d.fail(QStringLiteral("há impressora nesta estação: o passo só imprime em PDF sem impressora"));
    settledShot(d, QStringLiteral("laudo-salvar-pdf"), dialog);
    auto* name = d.child<QLineEdit>(dialog, QStringLiteral("fileNameEdit"));
    d.type(name, pdf);
    d.key(name, Qt::Key_Return);
    d.answer(QStringLiteral("o laudo foi salvo em"), QStringLiteral("OK"));
}

void report(Driver& d)
{
    QWidget* browser = browser::open(d);
    choosePatient(d, browser, QString::fromUtf8(kDoctor), QString::fromUtf8(kSecondPatient));
    auto* list = d.child<QListWidget>(browser, QStringLiteral("lswPrincipal"));
    if (!d.waitUntil([&] { return list->count() > 0; }, 10000))
        d.fail(QString::fromUtf8(kSecondPatient) + QStringLiteral(" não tem exames"));
    // "Laudo" is offered for an exam of the doctor the list is filtered by.
    clickItem(d, list, firstExamOf(d, list, QStringLiteral("OD")));
    QWidget* wizard =
        openWith(d, d.actionButton(browser, QStringLiteral("tbLaudo")), QStringLiteral("frmWizLaudo"));
    const QPointer<QWidget> wizardAlive(wizard); // the wizard goes with the editor
    chooseFirstExam(d, d.child<QComboBox>(wizard, QStringLiteral("cmbOD")));
    chooseFirstExam(d, d.child<QComboBox>(wizard, QStringLiteral("cmbOS")));
    settledShot(d, QStringLiteral("laudo-assistente"), wizard);

    QWidget* editor = openWith(d, d.child(wizard, QStringLiteral("btnOK")), QStringLiteral("frmLaudo"));
    auto* od = d.child<QPlainTextEdit>(editor, QStringLiteral("reOD"));
    if (!d.waitUntil([&] { return od->toPlainText().contains(QStringLiteral("#1#")); }, 10000))
        d.fail(QStringLiteral("o texto automático do olho direito não veio: \"%1\"").arg(od->toPlainText()));
    settledShot(d, QStringLiteral("laudo-editor"), editor);
    for (const char* box : {"reCE", "reOD", "reOS", "reCO"})
        fillBox(d, editor, QString::fromLatin1(box));
    settledShot(d, QStringLiteral("laudo-preenchido"), editor);

    d.click(editor, QStringLiteral("btnSalvar"));
    d.answer(QStringLiteral("Laudo gravado com sucesso."), QStringLiteral("OK"));
    auto* save = d.child(editor, QStringLiteral("btnSalvar"));
    d.expect(d.waitUntil([&] { return !save->isVisible(); }, 5000),
             QStringLiteral("\"Salvar Laudo\" continua disponível depois de salvo"));

    // The page as it will be printed, then the PDF file.
    QWidget* preview =
        openWith(d, d.child(editor, QStringLiteral("btnVisualizar")), QStringLiteral("QPrintPreviewDialog"));
    d.wait(300); // the preview pages are painted after the dialog shows
    settledShot(d, QStringLiteral("laudo-visualizar"), preview);
    QPointer<QWidget> p(preview);
    d.key(preview, Qt::Key_Escape);
    if (!d.waitUntil([&] { return !p || !p->isVisible(); }, 10000))
        d.fail(QStringLiteral("a visualização de impressão não fechou"));
    printToPdf(d, editor, QDir(d.scratch()).filePath(QStringLiteral("Laudo-Maria-Silva-Santos.pdf")));

    // Closing the editor closes the wizard too.
    closeWith(d, editor, QStringLiteral("btnFechar"));
    if (!d.waitUntil([&] { return !wizardAlive || !wizardAlive->isVisible(); }, 10000))
        d.fail(QStringLiteral("o assistente de laudo não fechou com o editor"));
    closeWith(d, browser, QStringLiteral("sButton2"));
    d.quitProgram();
}

} // namespace
LUMETRA_ROAD_STEP("report", report);
} // namespace lumetra::road
