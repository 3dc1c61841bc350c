#pragma once
/// \file
/// The shared data sets of the data module: a statement text with named parameters, the rows
/// it returned and a current record. Rows are fetched from the open cursor as they are needed
/// (a grid over 100 000 patients reads only what it shows); `last()`, `recordCount()`,
/// `locate()` and a filter read the rest. A commit of the transaction closes every data set;
/// the data module reopens the ones the windows rely on.

#include "FbClient.h"

#include <QAbstractTableModel>
#include <QObject>
#include <QVariantMap>

#include <functional>
#include <memory>

namespace lumetra {

class DataSet : public QObject
{
    Q_OBJECT
public:
    /// A data set over the transaction (not owned; it must outlive the data set).
    explicit DataSet(fb::Transaction& transaction, QObject* parent = nullptr);
    ~DataSet() override;

    /// Replaces the statement (closing the data set); parameters are kept by name until the
    /// text changes, and forgotten when it does.
    void setSql(const QString& sql);
    QString sql() const { return m_sql; }
    /// A table: "SELECT * FROM name" in the order of the given key columns.
    void setTable(const QString& table, const QString& orderBy = {});

    /// Parameter values by name (matched without regard to case). A name the statement does
    /// not have throws fb::DbError (here when the text is set, else when it opens): a typo
    /// must not leave the real parameter NULL. A null QVariant binds SQL NULL on purpose.
    void setParam(const QString& name, const QVariant& value);
    QVariant param(const QString& name) const;
    void clearParams() { m_params.clear(); }

    /// Runs the statement and moves to the first row. Throws fb::DbError, also before running
    /// it when a parameter of the statement was never set or a set one is not in it.
    void open();
    /// Runs a statement that returns no rows, or an "Execute Procedure" whose output values
    /// (if any) become the one current row.
    void execSql();
    void close();
    /// Closes and forgets the prepared statement (before its connection goes away).
    void unprepare();
    bool isOpen() const { return m_open; }

    // Navigation over the visible rows (all rows, or those the filter accepts).
    void first();
    void next();
    void prior();
    void last();
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }
    bool isEmpty() const;
    /// Index of the current visible row, -1 when there is none.
    int recNo() const { return m_current; }
    void setRecNo(int row);
    /// Number of visible rows (reads the whole result).
    int recordCount();

    /// Moves to the first visible row whose columns equal the values (text compared as the
    /// options say); false (position unchanged) when none does.
    bool locate(const QStringList& columns, const QVariantList& values,
                Qt::CaseSensitivity cs = Qt::CaseSensitive, bool partialKey = false);

    /// Filter: "COLUMN = value [AND COLUMN = value ...]", values quoted text or numbers.
    /// Throws fb::DbError for a filter it cannot read. Empty text removes the filter.
    void setFilter(const QString& expression);
    QString filter() const { return m_filterText; }
    /// A filter in code; replaces the text filter.
    void setFilterFunction(std::function<bool(const DataSet&, int rawRow)> accept);

    // The current record.
    int fieldCount() const { return int(m_columns.size()); }
    QString fieldName(int column) const;
    int fieldIndex(const QString& name) const;
    bool hasField(const QString& name) const { return fieldIndex(name) >= 0; }
    /// Value of a column of the current record; null when there is no current record.
    /// Throws fb::DbError for an unknown column.
    QVariant value(const QString& name) const;
    QString asString(const QString& name) const;
    int asInteger(const QString& name) const;
    double asFloat(const QString& name) const;
    QByteArray asBytes(const QString& name) const;
    QVariantMap record() const;

    /// The value at a visible row (fetching up to it), for the grid adapter.
    QVariant valueAt(int row, int column);
    /// Rows fetched so far that are visible, and whether the cursor has more.
    int fetchedCount() const;
    bool canFetchMore() const { return m_cursorOpen; }
    /// Reads up to `count` more rows from the cursor.
    void fetchMore(int count);

signals:
    void opened();
    void closed();
    /// The current record moved.
    void currentChanged(int row);
    /// Rows [from, to] became visible (fetched).
    void rowsFetched(int from, int to);

private:
    bool fetchRow();
    void checkParams() const;
    void fetchUpTo(int visibleRow);
    void fetchAll();
    void rebuildVisible();
    int rawIndex(int visibleRow) const;
    bool accepts(int rawRow) const;
    void moveTo(int row);

    fb::Transaction& m_transaction;
    std::unique_ptr<fb::Statement> m_statement;
    QString m_sql;
    bool m_prepared = false;
    QVector<QPair<QString, QVariant>> m_params;
    QStringList m_paramNames; ///< the ":NAME" markers of the text, as written
    QVector<fb::Column> m_columns;
    QVector<fb::Row> m_rows;
    bool m_open = false;
    bool m_cursorOpen = false;
    int m_current = -1;
    bool m_eof = true;
    bool m_bof = true;

    QString m_filterText;
    std::function<bool(const DataSet&, int)> m_accept;
    QVector<int> m_visible; ///< raw indexes of visible rows, used only while filtered
};

/// A grid adapter: the data set's columns and visible rows, fetched as the view scrolls.
/// Headers are the column names unless captions are set.
class DataSetModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit DataSetModel(DataSet* dataSet, QObject* parent = nullptr);

    void setCaptions(const QStringList& captions) { m_captions = captions; }
    /// Only these columns (by name), in this order; empty for all.
    void setColumns(const QStringList& names);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

private:
    int sourceColumn(int column) const;
    void reset();

    DataSet* m_dataSet;
    QStringList m_captions;
    QStringList m_columnNames;
    int m_rows = 0;
};

} // namespace lumetra
