#pragma once
// What the search, backup and restore steps do in the exam browser, as an operator does it:
// open it from the main window, pick a patient in the grid, pick an exam in the list, press a
// toolbar button. Read through the widgets' own Qt interfaces only.
#include "RoadDriver.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QTableView>
#include <QTest>

namespace lumetra::road::browser {

/// The column of a grid whose header caption is header (-1 when none is).
inline int columnOf(QAbstractItemView* view, const QString& header)
{
    const QAbstractItemModel* m = view->model();
    for (int i = 0; m && i < m->columnCount(); ++i)
        if (m->headerData(i, Qt::Horizontal).toString() == header)
            return i;
    return -1;
}

/// The texts of the grid's column captioned header, row by row.
inline QStringList column(QAbstractItemView* view, const QString& header)
{
    const int c = columnOf(view, header);
    return c < 0 ? QStringList() : Driver::columnTexts(view, c);
}

/// A click on a check box's or radio button's caption: such a button takes only clicks on its
/// mark and its text, and a layout often stretches it wider than both.
inline void clickCaption(Driver& d, QAbstractButton* button)
{
    if (!d.waitUntil([&] { return button->isVisible() && button->isEnabled(); }, 10000))
        d.fail(QStringLiteral("%1 não está disponível para o clique").arg(button->objectName()));
    QPointer<QAbstractButton> b(button);
    d.perform([b] {
        if (b)
            QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier,
                              QPoint(qMin(b->width(), b->sizeHint().width()) / 2, b->height() / 2));
    });
}

/// Opens the browser from the main window; returns it once its patient grid is filled.
inline QWidget* open(Driver& d)
{
    d.click(d.mainWindow(), QStringLiteral("btnBrowser"));
    QWidget* b = d.window(QStringLiteral("frmExames"), 30000);
    auto* grid = d.child<QTableView>(b, QStringLiteral("DBGridPacientes"));
    if (!d.waitUntil([&] { return grid->model() && grid->model()->rowCount() > 0; }))
        d.fail(QStringLiteral("o navegador abriu sem pacientes"));
    return b;
}

/// Makes the patient of that name current: under "*** Todos" when the remembered doctor entry
/// does not list them, then a click on their row.
inline void pickPatient(Driver& d, QWidget* b, const QString& name)
{
    auto* grid = d.child<QTableView>(b, QStringLiteral("DBGridPacientes"));
    if (!column(grid, QStringLiteral("Nome")).contains(name)) {
        d.choose(d.child<QComboBox>(b, QStringLiteral("CBMedicos")), QStringLiteral("*** Todos"));
        if (!d.waitUntil([&] { return column(grid, QStringLiteral("Nome")).contains(name); }, 5000))
            d.fail(QStringLiteral("o navegador não lista o paciente %1").arg(name));
    }
    d.clickRow(grid, columnOf(grid, QStringLiteral("Nome")), name);
    auto* shown = d.child<QLabel>(b, QStringLiteral("lblNome"));
    if (!d.waitUntil([&] { return shown->text() == name; }, 5000))
        d.fail(QStringLiteral("o paciente atual é \"%1\", não %2").arg(shown->text(), name));
}

/// The exam list's item of that exam code (-1 when the list does not show it).
inline int examRow(QListWidget* list, int examCode)
{
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->data(Qt::UserRole).toInt() == examCode)
            return i;
    return -1;
}

/// Closes the browser with its "Fechar".
inline void close(Driver& d, QWidget* b)
{
    d.click(b, QStringLiteral("sButton2"));
    if (!d.waitClosed(QStringLiteral("frmExames"), 10000))
        d.fail(QStringLiteral("o navegador não fechou"));
}

} // namespace lumetra::road::browser
