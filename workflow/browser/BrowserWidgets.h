#pragma once
/// \file
/// The small widget makers the browser's panels share: a caption label and a read-only grid.

#include <QAbstractItemView>
#include <QHeaderView>
#include <QLabel>
#include <QTableView>

namespace lumetra::browser {

inline QLabel* caption(const QString& text, QWidget* parent, bool bold = false)
{
    auto* l = new QLabel(text, parent);
    if (bold) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    return l;
}

/// Whole rows, one at a time, read-only, no row numbers.
inline void setupGrid(QTableView* grid)
{
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->verticalHeader()->setDefaultSectionSize(20);
}

} // namespace lumetra::browser
