#include "DataSet.h"

#include "DisplayFormat.h"

#include <QDateTime>
#include <QRegularExpression>

#include <algorithm>

namespace lumetra {

using fb::DbError;

DataSet::DataSet(fb::Transaction& transaction, QObject* parent) : QObject(parent), m_transaction(transaction)
{
}

DataSet::~DataSet() = default;

void DataSet::setSql(const QString& sql)
{
    close();
    if (sql != m_sql) {
        m_sql = sql;
        m_prepared = false;
        m_statement.reset();
        m_params.clear();
        m_paramNames.clear();
        fb::translateNamedParams(sql, m_paramNames);
    }
}

void DataSet::setTable(const QString& table, const QString& orderBy)
{
    setSql(QStringLiteral("SELECT * FROM ") + table +
           (orderBy.isEmpty() ? QString() : QStringLiteral(" ORDER BY ") + orderBy));
}

void DataSet::setParam(const QString& name, const QVariant& value)
{
    // Text with positional "?" markers only is checked when it is prepared.
    if (!m_paramNames.isEmpty() && !m_paramNames.contains(name, Qt::CaseInsensitive))
        throw DbError(QStringLiteral("Parâmetro inexistente: %1").arg(name));
    for (auto& p : m_params) {
        if (p.first.compare(name, Qt::CaseInsensitive) == 0) {
            p.second = value;
            return;
        }
    }
    m_params.append({name, value});
}

QVariant DataSet::param(const QString& name) const
{
    for (const auto& p : m_params)
        if (p.first.compare(name, Qt::CaseInsensitive) == 0)
            return p.second;
    return {};
}

void DataSet::open()
{
    close();
    if (!m_transaction.isActive())
        throw DbError(QStringLiteral("Não há transação ativa"));
    if (!m_prepared) {
        m_statement = std::make_unique<fb::Statement>(m_transaction);
        m_statement->prepare(m_sql);
        m_prepared = true;
    }
    checkParams();
    m_statement->clearBindings();
    for (const auto& p : m_params)
        m_statement->bind(p.first, p.second);
    m_statement->execute();
    m_columns = m_statement->columns();
    m_cursorOpen = m_statement->hasCursor() || m_statement->hasPendingRow();
    m_open = true;
    if (!m_filterText.isEmpty() || m_accept)
        rebuildVisible();
    emit opened();
    first();
}

void DataSet::checkParams() const
{
    const QStringList names = m_statement->paramNames();
    for (const auto& p : m_params)
        if (!names.contains(p.first, Qt::CaseInsensitive))
            throw DbError(QStringLiteral("Parâmetro inexistente: %1").arg(p.first));
    for (const QString& name : names) {
        const bool set = std::any_of(m_params.cbegin(), m_params.cend(), [&](const auto& p) {
            return p.first.compare(name, Qt::CaseInsensitive) == 0;
        });
        if (!set)
            throw DbError(QStringLiteral("Parâmetro sem valor: %1").arg(name));
    }
}

void DataSet::execSql()
{
    open();
}

void DataSet::close()
{
    const bool wasOpen = m_open;
    if (m_statement && m_cursorOpen) {
        try {
            m_statement->closeCursor();
        } catch (const DbError&) {
            // The transaction that owned the cursor is already gone.
        }
    }
    m_cursorOpen = false;
    m_open = false;
    m_rows.clear();
    m_visible.clear();
    m_current = -1;
    m_eof = m_bof = true;
    if (wasOpen)
        emit closed();
}

void DataSet::unprepare()
{
    close();
    m_statement.reset();
    m_prepared = false;
}

bool DataSet::fetchRow()
{
    if (!m_cursorOpen)
        return false;
    fb::Row row;
    if (!m_statement->fetch(row)) {
        m_cursorOpen = false;
        return false;
    }
    m_rows.append(std::move(row));
    return true;
}

bool DataSet::accepts(int rawRow) const
{
    return !m_accept || m_accept(*this, rawRow);
}

void DataSet::fetchUpTo(int visibleRow)
{
    const bool filtered = bool(m_accept);
    while (fetchedCount() <= visibleRow && m_cursorOpen) {
        const int from = fetchedCount();
        if (!fetchRow())
            break;
        if (filtered && accepts(int(m_rows.size()) - 1))
            m_visible.append(int(m_rows.size()) - 1);
        if (fetchedCount() > from)
            emit rowsFetched(from, from);
    }
}

void DataSet::fetchAll()
{
    fetchUpTo(INT_MAX - 1);
}

void DataSet::fetchMore(int count)
{
    const int from = fetchedCount();
    const bool filtered = bool(m_accept);
    for (int i = 0; i < count && m_cursorOpen; ++i) {
        if (!fetchRow())
            break;
        if (filtered && accepts(int(m_rows.size()) - 1))
            m_visible.append(int(m_rows.size()) - 1);
    }
    if (fetchedCount() > from)
        emit rowsFetched(from, fetchedCount() - 1);
}

int DataSet::fetchedCount() const
{
    return m_accept ? int(m_visible.size()) : int(m_rows.size());
}

int DataSet::rawIndex(int visibleRow) const
{
    return m_accept ? m_visible[visibleRow] : visibleRow;
}

void DataSet::rebuildVisible()
{
    m_visible.clear();
    if (!m_accept)
        return;
    for (int i = 0; i < m_rows.size(); ++i)
        if (accepts(i))
            m_visible.append(i);
}

bool DataSet::isEmpty() const
{
    return m_current < 0;
}

void DataSet::moveTo(int row)
{
    m_current = row;
    emit currentChanged(row);
}

void DataSet::first()
{
    if (!m_open)
        return;
    fetchUpTo(0);
    m_bof = true;
    m_eof = fetchedCount() == 0;
    moveTo(fetchedCount() > 0 ? 0 : -1);
}

void DataSet::next()
{
    if (!m_open || m_current < 0) {
        m_eof = true;
        return;
    }
    fetchUpTo(m_current + 1);
    if (m_current + 1 < fetchedCount()) {
        m_bof = false;
        moveTo(m_current + 1);
    } else {
        m_eof = true;
    }
}

void DataSet::prior()
{
    if (!m_open || m_current < 0) {
        m_bof = true;
        return;
    }
    if (m_current > 0) {
        m_eof = false;
        moveTo(m_current - 1);
    } else {
        m_bof = true;
    }
}

void DataSet::last()
{
    if (!m_open)
        return;
    fetchAll();
    m_eof = true;
    m_bof = fetchedCount() == 0;
    moveTo(fetchedCount() - 1);
}

void DataSet::setRecNo(int row)
{
    if (!m_open)
        return;
    fetchUpTo(row);
    if (row < 0 || row >= fetchedCount())
        return;
    m_bof = m_eof = false;
    moveTo(row);
}

int DataSet::recordCount()
{
    if (!m_open)
        return 0;
    fetchAll();
    return fetchedCount();
}

bool DataSet::locate(const QStringList& columns, const QVariantList& values, Qt::CaseSensitivity cs,
                     bool partialKey)
{
    if (!m_open || columns.size() != values.size())
        return false;
    QVector<int> indexes;
    for (const QString& c : columns) {
        const int i = fieldIndex(c);
        if (i < 0)
            throw DbError(QStringLiteral("Campo inexistente: %1").arg(c));
        indexes << i;
    }
    for (int row = 0;; ++row) {
        fetchUpTo(row);
        if (row >= fetchedCount())
            return false;
        const fb::Row& r = m_rows[rawIndex(row)];
        bool match = true;
        for (int k = 0; k < indexes.size() && match; ++k) {
            const QVariant& have = r[indexes[k]];
            const QVariant& want = values[k];
            if (have.typeId() == QMetaType::QString || want.typeId() == QMetaType::QString) {
                const QString h = have.toString();
                const QString w = want.toString();
                match = partialKey ? h.startsWith(w, cs) : h.compare(w, cs) == 0;
            } else {
                match = have.isNull() == want.isNull() && have == want;
            }
        }
        if (match) {
            m_bof = m_eof = false;
            moveTo(row);
            return true;
        }
    }
}

void DataSet::setFilter(const QString& expression)
{
    m_filterText = expression.trimmed();
    if (m_filterText.isEmpty()) {
        m_accept = nullptr;
    } else {
        // COLUMN = 'text' | number, joined by AND: the only form the windows write.
        static const QRegularExpression term(QStringLiteral(
            "^\\s*([A-Za-z_][A-Za-z0-9_]*)\\s*=\\s*('(?:[^']|'')*'|-?[0-9]+(?:\\.[0-9]+)?)\\s*$"));
        const QStringList parts = m_filterText.split(
            QRegularExpression(QStringLiteral("\\s+AND\\s+"), QRegularExpression::CaseInsensitiveOption));
        QVector<QPair<QString, QVariant>> terms;
        for (const QString& part : parts) {
            const auto m = term.match(part);
            if (!m.hasMatch())
                throw DbError(QStringLiteral("Filtro inválido: %1").arg(expression));
            QString v = m.captured(2);
            QVariant value;
            if (v.startsWith(QLatin1Char('\'')))
                value = v.mid(1, v.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
            else
                value = v.contains(QLatin1Char('.')) ? QVariant(v.toDouble()) : QVariant(v.toLongLong());
            terms.append({m.captured(1), value});
        }
        m_accept = [terms](const DataSet& ds, int raw) {
            for (const auto& t : terms) {
                const int c = ds.fieldIndex(t.first);
                if (c < 0)
                    return false;
                const QVariant& have = ds.m_rows[raw][c];
                if (t.second.typeId() == QMetaType::QString) {
                    if (have.isNull() || have.toString() != t.second.toString())
                        return false;
                } else if (have.isNull() || have.toDouble() != t.second.toDouble()) {
                    return false;
                }
            }
            return true;
        };
    }
    if (m_open) {
        rebuildVisible();
        emit opened();
        first();
    }
}

void DataSet::setFilterFunction(std::function<bool(const DataSet&, int)> accept)
{
    m_filterText.clear();
    m_accept = std::move(accept);
    if (m_open) {
        rebuildVisible();
        emit opened();
        first();
    }
}

QString DataSet::fieldName(int column) const
{
    return column >= 0 && column < m_columns.size() ? m_columns[column].name : QString();
}

int DataSet::fieldIndex(const QString& name) const
{
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant DataSet::value(const QString& name) const
{
    const int c = fieldIndex(name);
    if (c < 0)
        throw DbError(QStringLiteral("Campo inexistente: %1").arg(name));
    if (m_current < 0)
        return {};
    return m_rows[rawIndex(m_current)][c];
}

QString DataSet::asString(const QString& name) const
{
    return value(name).toString();
}

int DataSet::asInteger(const QString& name) const
{
    return value(name).toInt();
}

double DataSet::asFloat(const QString& name) const
{
    return value(name).toDouble();
}

QByteArray DataSet::asBytes(const QString& name) const
{
    const QVariant v = value(name);
    return v.typeId() == QMetaType::QByteArray ? v.toByteArray() : v.toString().toLatin1();
}

QVariantMap DataSet::record() const
{
    QVariantMap map;
    if (m_current < 0)
        return map;
    const fb::Row& r = m_rows[rawIndex(m_current)];
    for (int i = 0; i < m_columns.size(); ++i)
        map.insert(m_columns[i].name, r[i]);
    return map;
}

QVariant DataSet::valueAt(int row, int column)
{
    fetchUpTo(row);
    if (row < 0 || row >= fetchedCount() || column < 0 || column >= m_columns.size())
        return {};
    return m_rows[rawIndex(row)][column];
}

// ---------------------------------------------------------------------------------------------

DataSetModel::DataSetModel(DataSet* dataSet, QObject* parent)
    : QAbstractTableModel(parent), m_dataSet(dataSet)
{
    connect(dataSet, &DataSet::opened, this, &DataSetModel::reset);
    connect(dataSet, &DataSet::closed, this, &DataSetModel::reset);
    connect(dataSet, &DataSet::rowsFetched, this, [this](int, int) {
        const int now = m_dataSet->fetchedCount();
        if (now > m_rows) {
            beginInsertRows({}, m_rows, now - 1);
            m_rows = now;
            endInsertRows();
        }
    });
    m_rows = dataSet->fetchedCount();
}

void DataSetModel::setColumns(const QStringList& names)
{
    beginResetModel();
    m_columnNames = names;
    endResetModel();
}

void DataSetModel::reset()
{
    beginResetModel();
    m_rows = m_dataSet->isOpen() ? m_dataSet->fetchedCount() : 0;
    endResetModel();
}

int DataSetModel::sourceColumn(int column) const
{
    if (m_columnNames.isEmpty())
        return column;
    return column < m_columnNames.size() ? m_dataSet->fieldIndex(m_columnNames[column]) : -1;
}

int DataSetModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int DataSetModel::columnCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    return m_columnNames.isEmpty() ? m_dataSet->fieldCount() : int(m_columnNames.size());
}

QVariant DataSetModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    const QVariant v = m_dataSet->valueAt(index.row(), sourceColumn(index.column()));
    if (role == Qt::DisplayRole) {
        if (v.typeId() == QMetaType::QDate)
            return display::date(v.toDate());
        if (v.typeId() == QMetaType::QTime)
            return display::time(v.toTime());
    }
    return v;
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return section + 1;
    if (section < m_captions.size())
        return m_captions[section];
    return m_dataSet->fieldName(sourceColumn(section));
}

bool DataSetModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && m_dataSet->canFetchMore();
}

void DataSetModel::fetchMore(const QModelIndex& parent)
{
    if (!parent.isValid())
        m_dataSet->fetchMore(256);
}

} // namespace lumetra
