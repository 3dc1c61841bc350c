/*
 * Keeps a grid's current row and a data set's current record in step. A row change in the view
 * only sets the record number; a move reported by the data set selects the row in the view and
 * then announces the code. m_syncing stops the first path from answering the second, while m_held
 * and m_lastAnnounced decide whether a move is emitted at all.
 */
#include "GridAdapter.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>

namespace lumetra {

GridAdapter::GridAdapter(DataSet& dataSet, DataSetModel& model, const QString& codeColumn, QObject* parent)
    : QObject(parent), m_dataSet(dataSet), m_model(model), m_codeColumn(codeColumn)
{
    connect(&m_dataSet, &DataSet::currentChanged, this, &GridAdapter::onDataSetMoved);
}

void GridAdapter::attach(QAbstractItemView* view)
{
    // Attaching the same view again must not add a second currentRowChanged connection, so it only
    // resyncs.
    if (m_view == view) {
        syncView();
        return;
    }
    m_view = view;
    view->setModel(&m_model);
    // The model is reset on every reopen, which gives the view a new selection model only when
    // a model is set; one connection per selection model is enough.
    connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current, const QModelIndex&) {
                if (current.isValid())
                    onViewRowChanged(current.row());
            });
    syncView();
}

int GridAdapter::currentCode() const
{
    if (!m_dataSet.isOpen() || m_dataSet.isEmpty() || !m_dataSet.hasField(m_codeColumn))
        return 0;
    return m_dataSet.asInteger(m_codeColumn);
}

int GridAdapter::codeAt(int row) const
{
    if (!m_dataSet.isOpen())
        return 0;
    const int column = m_dataSet.fieldIndex(m_codeColumn);
    if (column < 0)
        return 0;
    return m_dataSet.valueAt(row, column).toInt();
}

bool GridAdapter::locateCode(int code)
{
    if (!m_dataSet.isOpen() || !m_dataSet.hasField(m_codeColumn))
        return false;
    // Code 0 also means "no record", so a match on 0 proves nothing and goes on to the search.
    if (currentCode() == code && code != 0)
        return true;
    return m_dataSet.locate({m_codeColumn}, {code});
}

bool GridAdapter::restoreAfter(int code, const std::function<void()>& reopen, bool announceChange)
{
    bool found = false;
    {
        // The hold must end before announce() below, which returns early while m_held is above 0.
        Hold hold(*this);
        reopen();
        if (m_dataSet.isOpen()) {
            found = code != 0 && locateCode(code);
            if (!found)
                m_dataSet.first();
        }
    }
    if (announceChange) {
        // Forgetting the last code makes announce() emit even when the record is back on the same
        // one, say 7 before and 7 after.
        m_lastAnnounced = -1;
        announce();
    } else {
        m_lastAnnounced = currentCode();
    }
    return found;
}

void GridAdapter::holdNotifications(bool hold)
{
    // A count rather than a flag, so nested holds work: 0, 1, 2, then 1 is still held. Releasing
    // emits nothing by itself.
    m_held += hold ? 1 : -1;
    if (m_held < 0)
        m_held = 0;
}

void GridAdapter::onDataSetMoved(int)
{
    syncView();
    announce();
}

void GridAdapter::onViewRowChanged(int row)
{
    if (m_syncing || row == m_dataSet.recNo())
        return;
    m_dataSet.setRecNo(row);
}

void GridAdapter::syncView()
{
    if (!m_view || !m_view->selectionModel())
        return;
    const int row = m_dataSet.isOpen() ? m_dataSet.recNo() : -1;
    // setCurrentIndex emits currentRowChanged before it returns; the flag keeps onViewRowChanged
    // from moving the record in reply.
    m_syncing = true;
    if (row < 0 || row >= m_model.rowCount()) {
        m_view->selectionModel()->clearCurrentIndex();
        m_view->clearSelection();
    } else {
        const QModelIndex index = m_model.index(row, 0);
        m_view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                             QItemSelectionModel::Rows);
        m_view->scrollTo(index);
    }
    m_syncing = false;
}

void GridAdapter::announce()
{
    if (m_held > 0)
        return;
    const int code = currentCode();
    if (code == m_lastAnnounced)
        return;
    m_lastAnnounced = code;
    emit currentRecordChanged(code);
}

} // namespace lumetra
