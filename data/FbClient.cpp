#include "FbClient.h"

#include "TextCodec.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <ibase.h>

#include <cstring>
#include <ctime>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace lumetra::fb {

DbError::DbError(const QString& message, long gdsCode, int sqlCode)
    : std::runtime_error(message.toStdString()), m_message(message), m_gdsCode(gdsCode), m_sqlCode(sqlCode)
{
}

namespace {

using Status = ISC_STATUS[ISC_STATUS_LENGTH];

[[noreturn]] void throwStatus(const ISC_STATUS* status)
{
    QStringList parts;
    const ISC_STATUS* pvector = status;
    char buffer[1024];
    while (fb_interpret(buffer, sizeof buffer, &pvector) > 0)
        parts << fromWin1252(QByteArray(buffer));
    const long code = status[0] == 1 ? long(status[1]) : 0;
    DbError error(parts.isEmpty() ? QStringLiteral("Erro de banco de dados") : parts.join(QLatin1Char('\n')),
                  code, int(isc_sqlcode(status)));
    QVector<long> codes;
    int osError = 0;
    QStringList items;
    for (int i = 0; i < ISC_STATUS_LENGTH - 1 && status[i] != isc_arg_end;) {
        const ISC_STATUS kind = status[i];
        if (kind == isc_arg_gds || kind == isc_arg_warning) {
            codes << long(status[i + 1]);
            items << QString::number(long(status[i + 1]));
            i += 2;
        } else if (kind == isc_arg_cstring) {
            items << QStringLiteral("[cstring]");
            i += 3;
        } else if (kind == isc_arg_string || kind == isc_arg_interpreted || kind == isc_arg_sql_state) {
            items << QStringLiteral("[%1 %2]")
                         .arg(long(kind))
                         .arg(fromWin1252(QByteArray(reinterpret_cast<const char*>(status[i + 1]))));
            i += 2;
        } else {
            if (kind == isc_arg_unix)
                osError = int(status[i + 1]);
            items << QStringLiteral("[%1 %2]").arg(long(kind)).arg(long(status[i + 1]));
            i += 2;
        }
    }
    error.setStatusDetails(codes, osError, items.join(QLatin1Char(' ')));
    throw error;
}

void check(const ISC_STATUS* status)
{
    if (status[0] == 1 && status[1] != 0)
        throwStatus(status);
}

// The embedded engine keeps its lock files in a directory shared by every process of the
// machine; the default one belongs to whoever created it first, so an ordinary user would
// be refused after root opened a database. Each user gets a lock directory of their own.
// Separate lock directories are safe here: the engine opens a database file exclusively.
bool isPrivateDirectory(const QByteArray& path)
{
    struct stat st
    {
    };
    return ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
           (st.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

void prepareEmbeddedEnvironment()
{
    static std::once_flag once;
    std::call_once(once, [] {
        if (qEnvironmentVariableIsSet("FIREBIRD_LOCK"))
            return;
        QByteArray dir =
            QFile::encodeName(QDir::tempPath() + QStringLiteral("/lumetra-fb-lock-%1").arg(::getuid()));
        ::mkdir(dir.constData(), 0700);
        if (!isPrivateDirectory(dir)) {
            // Someone else's directory (or a link) under that name: never share locks with it.
            QByteArray unique = QFile::encodeName(QDir::tempPath()) + "/lumetra-fb-lock-XXXXXX";
            if (!::mkdtemp(unique.data()))
                return;
            dir = unique;
        }
        qputenv("FIREBIRD_LOCK", dir);
    });
}

class Dpb
{
public:
    Dpb() { m_bytes.append(char(isc_dpb_version1)); }
    void add(char item, const QByteArray& value)
    {
        m_bytes.append(item);
        m_bytes.append(char(value.size()));
        m_bytes.append(value);
    }
    void addInt(char item, int value)
    {
        m_bytes.append(item);
        m_bytes.append(char(4));
        for (int i = 0; i < 4; ++i)
            m_bytes.append(char((value >> (8 * i)) & 0xff));
    }
    const QByteArray& bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

QByteArray limited(const QString& text)
{
    QByteArray bytes = text.toUtf8();
    if (bytes.size() > 255)
        throw DbError(QStringLiteral("Parâmetro de conexão longo demais"));
    return bytes;
}

void addCommon(Dpb& dpb, const QString& name, const QString& user, const QString& password,
               const QString& role = {})
{
    dpb.add(isc_dpb_user_name, limited(user));
    if (!role.isEmpty())
        dpb.add(isc_dpb_sql_role_name, limited(role));
    if (!password.isEmpty())
        dpb.add(isc_dpb_password, limited(password));
    dpb.add(isc_dpb_lc_ctype, "WIN1252");
    dpb.addInt(isc_dpb_sql_dialect, 3);
    // A plain path is opened by the engine in-process only: without this the client would
    // fall back to a loopback server and report that error instead of the file's.
    dpb.add(isc_dpb_config, isServerName(name) ? "Providers=Remote" : "Providers=Engine12");
}

} // namespace

bool isLockConflict(const DbError& error)
{
    for (const long code : error.codes())
        if (code == isc_lock_conflict || code == isc_update_conflict || code == isc_deadlock)
            return true;
    const long first = error.gdsCode();
    return first == isc_lock_conflict || first == isc_update_conflict || first == isc_deadlock;
}

bool isServerName(const QString& databaseName)
{
    // "host:/path" or "host/port:/path"; a one-letter "host" would be a Windows drive.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_.\\-]{2,}(/[0-9A-Za-z_]+)?:"));
    return re.match(databaseName).hasMatch();
}

// ---------------------------------------------------------------------------------------------

Connection::~Connection()
{
    if (m_handle) {
        Status status;
        isc_detach_database(status, &m_handle);
        m_handle = 0;
    }
}

void Connection::attach(const QString& databaseName, const AttachParams& params)
{
    detach();
    prepareEmbeddedEnvironment();
    Dpb dpb;
    addCommon(dpb, databaseName, params.userName, params.password, params.role);
    const QByteArray name = QFile::encodeName(databaseName);
    Status status;
    isc_attach_database(status, short(name.size()), name.constData(), &m_handle, short(dpb.bytes().size()),
                        dpb.bytes().constData());
    if (status[0] == 1 && status[1]) {
        m_handle = 0;
        throwStatus(status);
    }
    m_name = databaseName;
}

void Connection::create(const QString& databaseName, const CreateParams& params)
{
    detach();
    prepareEmbeddedEnvironment();
    Dpb dpb;
    addCommon(dpb, databaseName, params.userName, params.password);
    dpb.addInt(isc_dpb_page_size, params.pageSize);
    dpb.add(isc_dpb_set_db_charset, "WIN1252");
    const QByteArray name = QFile::encodeName(databaseName);
    Status status;
    isc_create_database(status, short(name.size()), name.constData(), &m_handle, short(dpb.bytes().size()),
                        dpb.bytes().constData(), 0);
    if (status[0] == 1 && status[1]) {
        m_handle = 0;
        throwStatus(status);
    }
    m_name = databaseName;
}

void Connection::detach()
{
    if (!m_handle)
        return;
    Status status;
    isc_detach_database(status, &m_handle);
    m_handle = 0;
    check(status);
}

void Connection::drop()
{
    if (!m_handle)
        return;
    Status status;
    isc_drop_database(status, &m_handle);
    if (status[0] == 1 && status[1])
        throwStatus(status);
    m_handle = 0;
}

// ---------------------------------------------------------------------------------------------

Transaction::~Transaction()
{
    if (m_handle) {
        Status status;
        isc_rollback_transaction(status, &m_handle);
        m_handle = 0;
    }
}

void Transaction::start(const TransactionParams& params)
{
    if (m_handle)
        throw DbError(QStringLiteral("A transação já está ativa"));
    QByteArray tpb;
    tpb.append(char(isc_tpb_version3));
    tpb.append(char(params.readOnly ? isc_tpb_read : isc_tpb_write));
    if (params.readCommitted) {
        tpb.append(char(isc_tpb_read_committed));
        tpb.append(char(params.recordVersion ? isc_tpb_rec_version : isc_tpb_no_rec_version));
    } else {
        tpb.append(char(isc_tpb_concurrency));
    }
    tpb.append(char(params.wait ? isc_tpb_wait : isc_tpb_nowait));
    if (params.wait && params.lockTimeoutSeconds > 0) {
        tpb.append(char(isc_tpb_lock_timeout));
        tpb.append(char(4));
        for (int i = 0; i < 4; ++i)
            tpb.append(char((params.lockTimeoutSeconds >> (8 * i)) & 0xff));
    }
    Status status;
    isc_start_transaction(status, &m_handle, 1, m_connection.handle(), short(tpb.size()), tpb.constData());
    if (status[0] == 1 && status[1]) {
        m_handle = 0;
        throwStatus(status);
    }
}

void Transaction::commit()
{
    if (!m_handle)
        return;
    Status status;
    isc_commit_transaction(status, &m_handle);
    check(status);
    m_handle = 0;
}

void Transaction::rollback()
{
    if (!m_handle)
        return;
    Status status;
    isc_rollback_transaction(status, &m_handle);
    m_handle = 0;
    check(status);
}

// ---------------------------------------------------------------------------------------------

QString translateNamedParams(const QString& sql, QStringList& names)
{
    names.clear();
    QString out;
    out.reserve(sql.size());
    const int n = int(sql.size());
    for (int i = 0; i < n;) {
        const QChar c = sql[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            int j = i + 1;
            while (j < n) {
                if (sql[j] == c) {
                    if (j + 1 < n && sql[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            out += sql.mid(i, j + 1 - i);
            i = j + 1;
        } else if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            int j = int(sql.indexOf(QLatin1Char('\n'), i));
            if (j < 0)
                j = n;
            out += sql.mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
            int j = int(sql.indexOf(QStringLiteral("*/"), i + 2));
            j = j < 0 ? n : j + 2;
            out += sql.mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char(':') && i + 1 < n &&
                   (sql[i + 1].isLetter() || sql[i + 1] == QLatin1Char('_'))) {
            int j = i + 1;
            while (j < n &&
                   (sql[j].isLetterOrNumber() || sql[j] == QLatin1Char('_') || sql[j] == QLatin1Char('$')))
                ++j;
            names << sql.mid(i + 1, j - i - 1);
            out += QLatin1Char('?');
            i = j;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

void executeImmediate(Transaction& transaction, const QString& sql)
{
    const QByteArray bytes = toWin1252(sql);
    Status status;
    isc_dsql_execute_immediate(status, transaction.connection().handle(), transaction.handle(), 0,
                               bytes.constData(), 3, nullptr);
    check(status);
}

// ---------------------------------------------------------------------------------------------

namespace {

struct Sqlda
{
    std::unique_ptr<char[]> memory;
    XSQLDA* da = nullptr;

    void allocate(int count)
    {
        const int n = count < 1 ? 1 : count;
        memory.reset(new char[XSQLDA_LENGTH(n)]());
        da = reinterpret_cast<XSQLDA*>(memory.get());
        da->version = SQLDA_VERSION1;
        da->sqln = short(n);
    }
};

struct Buffer
{
    QByteArray data;
    short indicator = 0;
};

ISC_QUAD writeBlob(Transaction& tr, const QByteArray& bytes)
{
    Status status;
    isc_blob_handle blob = 0;
    ISC_QUAD id{};
    isc_create_blob2(status, tr.connection().handle(), tr.handle(), &blob, &id, 0, nullptr);
    check(status);
    const int segment = 32768;
    for (qsizetype offset = 0; offset < bytes.size(); offset += segment) {
        const auto len = static_cast<unsigned short>(qMin<qsizetype>(segment, bytes.size() - offset));
        isc_put_segment(status, &blob, len, bytes.constData() + offset);
        if (status[0] == 1 && status[1]) {
            Status ignored;
            isc_cancel_blob(ignored, &blob);
            throwStatus(status);
        }
    }
    isc_close_blob(status, &blob);
    check(status);
    return id;
}

QByteArray readBlob(Transaction& tr, ISC_QUAD id)
{
    Status status;
    isc_blob_handle blob = 0;
    isc_open_blob2(status, tr.connection().handle(), tr.handle(), &blob, &id, 0, nullptr);
    check(status);
    QByteArray out;
    char segment[32768];
    for (;;) {
        unsigned short got = 0;
        const ISC_STATUS rc = isc_get_segment(status, &blob, &got, sizeof segment, segment);
        if (rc == 0 || rc == isc_segment) {
            out.append(segment, got);
            continue;
        }
        if (rc == isc_segstr_eof)
            break;
        Status ignored;
        isc_close_blob(ignored, &blob);
        throwStatus(status);
    }
    isc_close_blob(status, &blob);
    check(status);
    return out;
}

// Fractions of a second are kept in units of 100 microseconds by the database.
QTime decodeTime(ISC_TIME t)
{
    const int ms = int(t / 10);
    return QTime::fromMSecsSinceStartOfDay(ms);
}

ISC_TIME encodeTime(const QTime& t)
{
    return ISC_TIME(t.msecsSinceStartOfDay()) * 10;
}

QDate decodeDate(ISC_DATE d)
{
    // Day 0 of the database is 17 November 1858 (Modified Julian Day).
    return QDate::fromJulianDay(qint64(d) + 2400001);
}

ISC_DATE encodeDate(const QDate& d)
{
    return ISC_DATE(d.toJulianDay() - 2400001);
}

} // namespace

struct Statement::Impl
{
    Sqlda in;
    Sqlda out;
    QVector<Buffer> inBuffers;
    QVector<Buffer> outBuffers;
    QStringList paramNames; ///< positional
    QVector<QVariant> values;
    QVector<bool> bound;
    QVector<short> described; ///< parameter types as the database described them
    int type = 0;
};

Statement::Statement(Transaction& transaction) : d(std::make_unique<Impl>()), m_transaction(transaction) {}

Statement::~Statement()
{
    if (m_handle) {
        Status status;
        isc_dsql_free_statement(status, &m_handle, DSQL_drop);
    }
}

void Statement::prepare(const QString& sql)
{
    if (m_handle) {
        Status status;
        isc_dsql_free_statement(status, &m_handle, DSQL_drop);
        m_handle = 0;
    }
    m_cursorOpen = false;
    m_pendingRow = false;
    m_columns.clear();
    m_sql = sql;

    const QByteArray text = toWin1252(translateNamedParams(sql, d->paramNames));
    Status status;
    isc_dsql_allocate_statement(status, m_transaction.connection().handle(), &m_handle);
    check(status);

    d->out.allocate(20);
    isc_dsql_prepare(status, m_transaction.handle(), &m_handle, 0, text.constData(), 3, d->out.da);
    if (status[0] == 1 && status[1]) {
        Status ignored;
        isc_dsql_free_statement(ignored, &m_handle, DSQL_drop);
        m_handle = 0;
        throwStatus(status);
    }
    if (d->out.da->sqld > d->out.da->sqln) {
        d->out.allocate(d->out.da->sqld);
        isc_dsql_describe(status, &m_handle, 1, d->out.da);
        check(status);
    }

    const char typeItem[] = {isc_info_sql_stmt_type};
    char info[16] = {};
    isc_dsql_sql_info(status, &m_handle, sizeof typeItem, typeItem, sizeof info, info);
    check(status);
    d->type = info[0] == isc_info_sql_stmt_type
                  ? int(isc_vax_integer(info + 3, short(isc_vax_integer(info + 1, 2))))
                  : 0;

    // Output buffers: the described types, with integers of any scale read as they are.
    const int outCount = d->out.da->sqld;
    d->outBuffers.resize(outCount);
    for (int i = 0; i < outCount; ++i) {
        XSQLVAR& v = d->out.da->sqlvar[i];
        const short type = short(v.sqltype & ~1);
        int size = v.sqllen;
        if (type == SQL_VARYING)
            size += 2;
        d->outBuffers[i].data = QByteArray(size + 8, '\0');
        v.sqldata = d->outBuffers[i].data.data();
        v.sqlind = &d->outBuffers[i].indicator;
        v.sqltype = short(type | 1);
        m_columns.append(
            Column{fromWin1252(QByteArray(v.aliasname, v.aliasname_length)), type, v.sqlsubtype, v.sqlscale});
    }

    d->in.allocate(int(d->paramNames.size()));
    isc_dsql_describe_bind(status, &m_handle, 1, d->in.da);
    check(status);
    if (d->in.da->sqld > d->in.da->sqln) {
        d->in.allocate(d->in.da->sqld);
        isc_dsql_describe_bind(status, &m_handle, 1, d->in.da);
        check(status);
    }
    const int inCount = d->in.da->sqld;
    if (inCount != d->paramNames.size()) {
        // Positional "?" written directly in the text: give them numbered names.
        d->paramNames.clear();
        for (int i = 0; i < inCount; ++i)
            d->paramNames << QString::number(i + 1);
    }
    d->inBuffers.resize(inCount);
    d->described.resize(inCount);
    for (int i = 0; i < inCount; ++i)
        d->described[i] = short(d->in.da->sqlvar[i].sqltype & ~1);
    d->values = QVector<QVariant>(inCount);
    d->bound = QVector<bool>(inCount, false);
}

QStringList Statement::paramNames() const
{
    QStringList unique;
    for (const QString& name : d->paramNames)
        if (!unique.contains(name, Qt::CaseInsensitive))
            unique << name;
    return unique;
}

void Statement::bind(const QString& name, const QVariant& value)
{
    bool found = false;
    for (int i = 0; i < d->paramNames.size(); ++i) {
        if (d->paramNames[i].compare(name, Qt::CaseInsensitive) == 0) {
            d->values[i] = value;
            d->bound[i] = true;
            found = true;
        }
    }
    if (!found)
        throw DbError(QStringLiteral("Parâmetro inexistente: %1").arg(name));
}

void Statement::bindAt(int index, const QVariant& value)
{
    if (index < 0 || index >= d->values.size())
        throw DbError(QStringLiteral("Parâmetro inexistente: %1").arg(index + 1));
    d->values[index] = value;
    d->bound[index] = true;
}

void Statement::clearBindings()
{
    for (int i = 0; i < d->values.size(); ++i) {
        d->values[i] = QVariant();
        d->bound[i] = false;
    }
}

bool Statement::isSelect() const
{
    return d->type == isc_info_sql_stmt_select || d->type == isc_info_sql_stmt_select_for_upd;
}

int Statement::columnIndex(const QString& name) const
{
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void Statement::execute()
{
    if (!m_handle)
        throw DbError(QStringLiteral("Comando não preparado"));
    closeCursor();
    Status status;
    XSQLDA* in = d->in.da;
    for (int i = 0; i < in->sqld; ++i) {
        XSQLVAR& v = in->sqlvar[i];
        Buffer& b = d->inBuffers[i];
        const QVariant& value = d->values[i];
        const short described = d->described[i];
        b.indicator = 0;
        v.sqlind = &b.indicator;
        if (!d->bound[i] || value.isNull() || !value.isValid()) {
            b.indicator = -1;
            b.data = QByteArray(8, '\0');
            v.sqldata = b.data.data();
            // A null needs no value: any small type will do, the database converts it.
            v.sqltype = SQL_LONG | 1;
            v.sqllen = 4;
            v.sqlscale = 0;
            continue;
        }
        const int typeId = value.typeId();
        if (described == SQL_BLOB) {
            const QByteArray bytes =
                typeId == QMetaType::QByteArray ? value.toByteArray() : toWin1252(value.toString());
            const ISC_QUAD id = writeBlob(m_transaction, bytes);
            b.data = QByteArray(reinterpret_cast<const char*>(&id), sizeof id);
            v.sqltype = SQL_BLOB | 1;
            v.sqllen = sizeof(ISC_QUAD);
        } else if (typeId == QMetaType::QDate) {
            const ISC_DATE dt = encodeDate(value.toDate());
            b.data = QByteArray(reinterpret_cast<const char*>(&dt), sizeof dt);
            v.sqltype = SQL_TYPE_DATE | 1;
            v.sqllen = sizeof dt;
        } else if (typeId == QMetaType::QTime) {
            const ISC_TIME t = encodeTime(value.toTime());
            b.data = QByteArray(reinterpret_cast<const char*>(&t), sizeof t);
            v.sqltype = SQL_TYPE_TIME | 1;
            v.sqllen = sizeof t;
        } else if (typeId == QMetaType::QDateTime) {
            const QDateTime when = value.toDateTime();
            ISC_TIMESTAMP ts{encodeDate(when.date()), encodeTime(when.time())};
            b.data = QByteArray(reinterpret_cast<const char*>(&ts), sizeof ts);
            v.sqltype = SQL_TIMESTAMP | 1;
            v.sqllen = sizeof ts;
        } else if (typeId == QMetaType::Double || typeId == QMetaType::Float) {
            const double x = value.toDouble();
            b.data = QByteArray(reinterpret_cast<const char*>(&x), sizeof x);
            v.sqltype = SQL_DOUBLE | 1;
            v.sqllen = sizeof x;
            v.sqlscale = 0;
        } else if (typeId == QMetaType::Int || typeId == QMetaType::LongLong || typeId == QMetaType::UInt ||
                   typeId == QMetaType::Short || typeId == QMetaType::Bool) {
            const ISC_INT64 x = value.toLongLong();
            b.data = QByteArray(reinterpret_cast<const char*>(&x), sizeof x);
            v.sqltype = SQL_INT64 | 1;
            v.sqllen = sizeof x;
            v.sqlscale = 0;
        } else {
            // Text (and anything else, as its text): the database converts it to the
            // parameter's type and rejects text longer than the column.
            const QByteArray bytes =
                typeId == QMetaType::QByteArray ? value.toByteArray() : toWin1252(value.toString());
            if (bytes.size() > 32765)
                throw DbError(QStringLiteral("Texto longo demais para o parâmetro %1").arg(d->paramNames[i]));
            b.data = bytes;
            b.data.append('\0');
            v.sqltype = SQL_TEXT | 1;
            v.sqllen = short(bytes.size());
            v.sqlsubtype = typeId == QMetaType::QByteArray ? 1 : 0;
        }
        v.sqldata = b.data.data();
    }

    const bool procedureWithOutput = d->type == isc_info_sql_stmt_exec_procedure && d->out.da->sqld > 0;
    if (procedureWithOutput) {
        isc_dsql_execute2(status, m_transaction.handle(), &m_handle, 3, in->sqld ? in : nullptr, d->out.da);
        check(status);
        m_pendingRow = true;
        return;
    }
    isc_dsql_execute(status, m_transaction.handle(), &m_handle, 3, in->sqld ? in : nullptr);
    check(status);
    m_cursorOpen = isSelect();
}

bool Statement::fetch(Row& row)
{
    row.clear();
    if (m_pendingRow) {
        m_pendingRow = false;
    } else {
        if (!m_cursorOpen)
            return false;
        Status status;
        const ISC_STATUS rc = isc_dsql_fetch(status, &m_handle, 3, d->out.da);
        if (rc == 100) {
            closeCursor();
            return false;
        }
        check(status);
    }
    const XSQLDA* out = d->out.da;
    row.reserve(out->sqld);
    for (int i = 0; i < out->sqld; ++i) {
        const XSQLVAR& v = out->sqlvar[i];
        if (*v.sqlind < 0) {
            row.append(QVariant());
            continue;
        }
        const char* p = v.sqldata;
        switch (v.sqltype & ~1) {
        case SQL_VARYING: {
            short len;
            std::memcpy(&len, p, 2);
            const QByteArray bytes(p + 2, len);
            row.append(v.sqlsubtype == 1 ? QVariant(bytes) : QVariant(fromWin1252(bytes)));
            break;
        }
        case SQL_TEXT: {
            const QByteArray bytes(p, v.sqllen);
            row.append(v.sqlsubtype == 1 ? QVariant(bytes) : QVariant(fromWin1252(bytes)));
            break;
        }
        case SQL_SHORT:
        case SQL_LONG:
        case SQL_INT64: {
            qint64 x = 0;
            if ((v.sqltype & ~1) == SQL_SHORT) {
                short s;
                std::memcpy(&s, p, 2);
                x = s;
            } else if ((v.sqltype & ~1) == SQL_LONG) {
                ISC_LONG l;
                std::memcpy(&l, p, 4);
                x = l;
            } else {
                std::memcpy(&x, p, 8);
            }
            if (v.sqlscale < 0) {
                double f = double(x);
                for (int s = 0; s < -v.sqlscale; ++s)
                    f /= 10.0;
                row.append(f);
            } else if ((v.sqltype & ~1) == SQL_INT64) {
                row.append(QVariant(qlonglong(x)));
            } else {
                row.append(QVariant(int(x)));
            }
            break;
        }
        case SQL_FLOAT: {
            float f;
            std::memcpy(&f, p, 4);
            row.append(double(f));
            break;
        }
        case SQL_DOUBLE:
        case SQL_D_FLOAT: {
            double f;
            std::memcpy(&f, p, 8);
            row.append(f);
            break;
        }
        case SQL_TYPE_DATE: {
            ISC_DATE dt;
            std::memcpy(&dt, p, sizeof dt);
            row.append(decodeDate(dt));
            break;
        }
        case SQL_TYPE_TIME: {
            ISC_TIME t;
            std::memcpy(&t, p, sizeof t);
            row.append(decodeTime(t));
            break;
        }
        case SQL_TIMESTAMP: {
            ISC_TIMESTAMP ts;
            std::memcpy(&ts, p, sizeof ts);
            row.append(QDateTime(decodeDate(ts.timestamp_date), decodeTime(ts.timestamp_time)));
            break;
        }
        case SQL_BLOB: {
            ISC_QUAD id;
            std::memcpy(&id, p, sizeof id);
            const QByteArray bytes = readBlob(m_transaction, id);
            row.append(v.sqlsubtype == 1 ? QVariant(fromWin1252(bytes)) : QVariant(bytes));
            break;
        }
        case SQL_BOOLEAN:
            row.append(bool(*p));
            break;
        default:
            row.append(QVariant());
            break;
        }
    }
    return true;
}

void Statement::closeCursor()
{
    m_pendingRow = false;
    if (!m_cursorOpen || !m_handle)
        return;
    m_cursorOpen = false;
    Status status;
    isc_dsql_free_statement(status, &m_handle, DSQL_close);
}

} // namespace lumetra::fb
