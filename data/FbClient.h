#pragma once
/// \file
/// A small layer over the Firebird client library (ibase.h): connections, transactions with
/// chosen parameters, prepared statements with named parameters, blobs, dates and times.
/// Text travels as Windows-1252 (the connection's character set) and is converted with the
/// system's one text codec. Every failure throws DbError with the database's own error text.
///
/// A database name that is a plain file path is opened in-process by the embedded engine;
/// "host:/path" or "host/port:/path" reaches a Firebird server.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <memory>
#include <stdexcept>

namespace lumetra::fb {

/// A failed database call: the interpreted status vector, the first error code and SQLCODE.
class DbError : public std::runtime_error
{
public:
    DbError(const QString& message, long gdsCode = 0, int sqlCode = 0);
    QString message() const { return m_message; }
    long gdsCode() const { return m_gdsCode; }
    int sqlCode() const { return m_sqlCode; }
    /// Every error code of the status vector, first to last (gdsCode() is the first).
    const QVector<long>& codes() const { return m_codes; }
    /// The operating system's error number the status vector carried (errno), 0 when none.
    int osError() const { return m_osError; }
    /// The status vector as numbers, for the log: "335544344 [2 open] ... [7 2]".
    QString statusText() const { return m_statusText; }
    void setStatusDetails(QVector<long> codes, int osError, QString statusText)
    {
        m_codes = std::move(codes);
        m_osError = osError;
        m_statusText = std::move(statusText);
    }

private:
    QString m_message;
    long m_gdsCode;
    int m_sqlCode;
    QVector<long> m_codes;
    int m_osError = 0;
    QString m_statusText;
};

/// True when the name reaches a server ("host:/path", "host/port:/path").
bool isServerName(const QString& databaseName);

struct AttachParams
{
    // A constructor rather than an aggregate: callers write {user, password} or add the role.
    AttachParams(QString user = QStringLiteral("SYSDBA"), QString pass = {}, QString sqlRole = {})
        : userName(std::move(user)), password(std::move(pass)), role(std::move(sqlRole))
    {
    }
    QString userName;
    QString password;
    /// The SQL role the attachment takes on (empty: none).
    QString role;
};

/// Another transaction holds the row this one wanted to change: a lock conflict, an update
/// conflict with a concurrent update, or a deadlock. Worth trying again once it has ended.
bool isLockConflict(const DbError& error);

struct CreateParams
{
    QString userName = QStringLiteral("SYSDBA");
    QString password;
    int pageSize = 8192;
    /// A local database file is readable and writable by its owner only, unless a clinic
    /// group is named here: then by that group too (mode 0660, that group).
    QString clinicGroup;
};

/// One attachment. Not copyable; detaches on destruction.
class Connection
{
public:
    Connection() = default;
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void attach(const QString& databaseName, const AttachParams& params);
    /// Creates a new database file (dialect 3, WIN1252) and stays attached to it.
    void create(const QString& databaseName, const CreateParams& params);
    void detach();
    /// Deletes the attached database (its file) and detaches.
    void drop();
    bool isAttached() const { return m_handle != 0; }
    QString databaseName() const { return m_name; }

    unsigned* handle() { return &m_handle; }

private:
    unsigned m_handle = 0;
    QString m_name;
};

/// Transaction parameters. The defaults are the system's: read committed, record version,
/// no wait (a lock conflict fails at once instead of waiting).
struct TransactionParams
{
    bool readOnly = false;
    bool readCommitted = true;
    bool recordVersion = true;
    bool wait = false;
    /// With wait: give up after this many seconds (0: wait as long as it takes).
    int lockTimeoutSeconds = 0;
};

class Transaction
{
public:
    explicit Transaction(Connection& connection) : m_connection(connection) {}
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void start(const TransactionParams& params = {});
    void commit();
    void rollback();
    bool isActive() const { return m_handle != 0; }

    Connection& connection() { return m_connection; }
    unsigned* handle() { return &m_handle; }

private:
    Connection& m_connection;
    unsigned m_handle = 0;
};

struct Column
{
    QString name;  ///< alias name as the database reports it (upper case unless quoted)
    short sqlType; ///< SQL_* without the null flag
    short subType;
    short scale;
};

using Row = QVector<QVariant>;

/// A prepared statement. ":NAME" parameters (outside quotes and comments) become positional;
/// a name may occur several times and is bound once. Values: null QVariant (SQL NULL), integers,
/// double, QString (WIN1252), QByteArray (binary, also into blobs), QDate, QTime, QDateTime, bool.
class Statement
{
public:
    Statement(Transaction& transaction);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void prepare(const QString& sql);
    bool isPrepared() const { return m_handle != 0; }
    QString sql() const { return m_sql; }

    /// Parameter names in order of first appearance (as written).
    QStringList paramNames() const;
    /// Sets the value of a parameter, matched without regard to case; throws DbError when the
    /// statement has no such parameter.
    void bind(const QString& name, const QVariant& value);
    void bindAt(int index, const QVariant& value);
    void clearBindings();

    /// Executes; a query then has an open cursor for fetch(). A procedure's output values (if
    /// any) become the one row fetch() returns.
    void execute();
    /// The next row, false at the end.
    bool fetch(Row& row);
    /// Closes an open cursor (keeps the statement prepared).
    void closeCursor();
    bool hasCursor() const { return m_cursorOpen; }
    /// True after executing a procedure with output values, until fetch() returned them.
    bool hasPendingRow() const { return m_pendingRow; }
    bool isSelect() const;

    const QVector<Column>& columns() const { return m_columns; }
    int columnIndex(const QString& name) const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
    Transaction& m_transaction;
    unsigned m_handle = 0;
    QString m_sql;
    QVector<Column> m_columns;
    bool m_cursorOpen = false;
    bool m_pendingRow = false;
};

/// Replaces ":NAME" parameter markers by "?" (leaving quoted text, quoted identifiers and
/// comments alone) and returns the names in positional order.
QString translateNamedParams(const QString& sql, QStringList& names);

/// Runs one statement that takes no parameters and returns no rows (DDL, SET GENERATOR ...).
void executeImmediate(Transaction& transaction, const QString& sql);

} // namespace lumetra::fb
