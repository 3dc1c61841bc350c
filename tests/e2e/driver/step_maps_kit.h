#pragma once
// What the maps and report steps do in the exam browser, as an operator does it: pick the doctor
// entry and the patient, click an exam, press a toolbar button. Qt only, like the driver.

#include "RoadDriver.h"
#include "RoadPeople.h"
#include "ScreenGrab.h"
#include "step_search_browser.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QTest>
#include <QWindow>

namespace lumetra::road::kit {

/// Picks the doctor entry and then the patient by exact name in the browser's patient grid,
/// and waits for the patient panel to name the patient.
inline void choosePatient(Driver& d, QWidget* browser, const QString& doctor, const QString& name)
{
    d.choose(d.child<QComboBox>(browser, QStringLiteral("CBMedicos")), doctor);
    auto* grid = d.child<QAbstractItemView>(browser, QStringLiteral("DBGridPacientes"));
    QModelIndex found;
    auto look = [&] {
        QAbstractItemModel* m = grid->model();
        for (int r = 0; m && r < m->rowCount() && !found.isValid(); ++r)
            for (int c = 0; c < m->columnCount(); ++c)
                if (m->index(r, c).data().toString().trimmed() == name) {
                    found = m->index(r, c);
                    break;
                }
        return found.isValid();
    };
    if (!d.waitUntil(look, 10000))
        d.fail(QStringLiteral("o paciente \"%1\" não está na lista do navegador").arg(name));
    d.clickIndex(grid, found);
    auto* label = d.child<QLabel>(browser, QStringLiteral("lblNome"));
    if (!d.waitUntil([&] { return label->text().trimmed() == name; }, 10000))
        d.fail(QStringLiteral("o navegador não mostrou o paciente \"%1\" (mostra \"%2\")")
                   .arg(name, label->text()));
}

/// The exam list's items whose caption starts with prefix ("OD", "OS"), in list order.
inline QList<QListWidgetItem*> examItems(QListWidget* list, const QString& prefix = QString())
{
    QList<QListWidgetItem*> items;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text().startsWith(prefix))
            items << list->item(i);
    return items;
}

/// The item of the exam taken first of an eye (the lowest exam code among its items).
inline QListWidgetItem* firstExamOf(Driver& d, QListWidget* list, const QString& eye)
{
    QListWidgetItem* first = nullptr;
    for (QListWidgetItem* item : examItems(list, eye + QStringLiteral(" - ")))
        if (!first || item->data(Qt::UserRole).toInt() < first->data(Qt::UserRole).toInt())
            first = item;
    if (!first)
        d.fail(QStringLiteral("nenhum exame %1 na lista (%2 itens)").arg(eye).arg(list->count()));
    return first;
}

inline void clickItem(Driver& d, QListWidget* list, QListWidgetItem* item, bool twice = false)
{
    d.clickIndex(list, list->indexFromItem(item), twice);
    if (!d.waitUntil([&] { return item->isSelected(); }, 5000))
        d.fail(QStringLiteral("o item \"%1\" não ficou selecionado").arg(item->text()));
}

/// Presses a button that opens a modal window and waits for it (object or class name).
inline QWidget* openWith(Driver& d, QWidget* button, const QString& windowName, int timeoutMs = 30000)
{
    d.click(button);
    return d.window(windowName, timeoutMs);
}

/// Waits for the browser's wait window to go: it stays a second over a map window that has
/// come up, and a picture of the map should show the map.
inline void waitForWaitWindow(Driver& d)
{
    d.expect(d.waitUntil([&] { return !d.findWindow(QStringLiteral("frmAguarde")); }, 10000),
             QStringLiteral("a janela Aguarde não saiu da frente"));
}

/// A picture of a window that has just opened: taken once the window system shows it and the
/// screen has it painted. A grab that still comes out blank (a dialog caught in the middle of
/// its first painting under a loaded X server) is taken once more before the step fails.
inline void settledShot(Driver& d, const QString& name, QWidget* window)
{
    QPointer<QWidget> w(window);
    auto painted = [&] {
        return !w || (w->windowHandle() && w->windowHandle()->isExposed() &&
                      test::distinctColours(test::grabScreen(w->frameGeometry())) >= 8);
    };
    d.waitUntil(painted, 5000);
    try {
        d.shot(name, window);
    } catch (const StepFailed& blank) {
        if (!w)
            throw;
        d.log(blank.what + QStringLiteral("; outra captura"));
        d.wait(500);
        d.waitUntil(painted, 5000);
        d.shot(name, window);
    }
}

/// Closes a window with its button and waits for it to go.
inline void closeWith(Driver& d, QWidget* window, const QString& buttonName)
{
    QPointer<QWidget> w(window);
    d.click(window, buttonName);
    if (!d.waitUntil([&] { return !w || !w->isVisible(); }, 10000))
        d.fail(Driver::describe(window) + QStringLiteral(" não fechou"));
}

} // namespace lumetra::road::kit
