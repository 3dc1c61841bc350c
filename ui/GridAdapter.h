#pragma once
/// \file
/// A grid adapter over a data set and its model: the grid's current row follows the data
/// set's current record and a click in the grid moves the record. Rows are known by their
/// code (the key column), so a window can find its patient or exam again after a commit,
/// which reopens every data set at its first row.

#include "DataSet.h"

#include <QObject>
#include <QPointer>

#include <functional>

#include <QAbstractItemView>

namespace lumetra {

class GridAdapter : public QObject
{
    Q_OBJECT
public:
    /// Neither the data set nor the model is owned; the model must be the data set's.
    GridAdapter(DataSet& dataSet, DataSetModel& model, const QString& codeColumn = QStringLiteral("CODIGO"),
                QObject* parent = nullptr);

    /// Binds a view to the model and keeps its current row and the record in step.
    void attach(QAbstractItemView* view);
    QAbstractItemView* view() const { return m_view; }
    DataSet& dataSet() const { return m_dataSet; }

    /// Code of the current record; 0 when there is none.
    int currentCode() const;
    /// Code of a visible row (read from the cursor up to it); 0 past the end.
    int codeAt(int row) const;
    /// Moves to the row of this code (reading the cursor as far as needed); false, position
    /// unchanged, when no row has it.
    bool locateCode(int code);

    /// Runs `reopen` (a commit, a new query) with change notifications held, then puts the
    /// record back on `code` (the first row when it is gone) and announces the current record
    /// once (or, with announce false, silently: the same record shown again after a save).
    /// Answers whether the code was found.
    bool restoreAfter(int code, const std::function<void()>& reopen, bool announce = true);

    /// While held, moves of the record reach the view but not currentRecordChanged.
    void holdNotifications(bool hold);
    bool notificationsHeld() const { return m_held > 0; }

    /// Holds notifications for a scope.
    class Hold
    {
    public:
        explicit Hold(GridAdapter& adapter) : m_adapter(adapter) { m_adapter.holdNotifications(true); }
        ~Hold() { m_adapter.holdNotifications(false); }
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        GridAdapter& m_adapter;
    };

signals:
    /// The current record changed to another code (0: no record), outside held scopes.
    void currentRecordChanged(int code);

private:
    void onDataSetMoved(int row);
    void onViewRowChanged(int row);
    void syncView();
    void announce();

    DataSet& m_dataSet;
    DataSetModel& m_model;
    QString m_codeColumn;
    QPointer<QAbstractItemView> m_view;
    int m_held = 0;
    int m_lastAnnounced = -1;
    bool m_syncing = false;
};

} // namespace lumetra
