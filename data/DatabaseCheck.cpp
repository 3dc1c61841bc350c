#include "DatabaseCheck.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <ibase.h>

#include <cerrno>
#include <cstring>

namespace lumetra {

namespace {

QString shown(const QString& name)
{
    return fb::isServerName(name) ? name : QDir::toNativeSeparators(name);
}

bool has(const fb::DbError& e, long code)
{
    return e.gdsCode() == code || e.codes().contains(code);
}

DbOpenFailure failure(DbOpenFault fault, const QString& text)
{
    return DbOpenFailure{fault, text};
}

// Layout of the on-disk pages this check reads (format 12). Every page starts with the
// same 16-byte header; the header page and the data pages add their own fields after it.
constexpr int kPageHeaderBytes = 16;
constexpr unsigned char kPageTypeHeader = 1;
constexpr unsigned char kPageTypeData = 5;
constexpr unsigned char kMaxPageType = 10;
constexpr int kHeaderPageSizeAt = 16;   // USHORT
constexpr int kHeaderOdsVersionAt = 18; // USHORT, high bit set by the current engine
constexpr int kPageNumberAt = 12;       // ULONG
constexpr int kDataRelationAt = 20;     // USHORT
constexpr int kDataCountAt = 22;        // USHORT
constexpr int kDataIndexAt = 24;        // {USHORT offset, USHORT length} per record
constexpr unsigned kFirstUserRelation = 128;
constexpr unsigned kOdsMajor = 12;

unsigned get16(const unsigned char* p)
{
    return unsigned(p[0]) | unsigned(p[1]) << 8;
}

quint32 get32(const unsigned char* p)
{
    return quint32(get16(p)) | quint32(get16(p + 2)) << 16;
}

} // namespace

QString damagedDatabaseText(const QString& databaseName, const QString& detail)
{
    return QStringLiteral("O banco de dados %1 está danificado: %2\n"
                          "Nada foi gravado nele. Restaure a cópia de segurança mais recente (botão Backup, "
                          "opção Restaurar) ou entre em contato com o nosso suporte técnico: 0800 555 0199.")
        .arg(shown(databaseName), detail);
}

DbOpenFailure describeOpenError(const fb::DbError& e, const QString& databaseName)
{
    const QString name = shown(databaseName);
    if (has(e, isc_login))
        return failure(DbOpenFault::Login, QStringLiteral("Usuário/Senha de BD incorreto!"));
    // The embedded engine of another process of this workstation has the file open (the
    // program and lumetra-cli, or two lumetra-cli): it comes as a failed "lock" I/O.
    if (has(e, isc_already_opened))
        return failure(
            DbOpenFault::Other,
            QStringLiteral("Outro programa desta estação está usando o banco de dados %1 (o Lumetra ou o "
                           "lumetra-cli já aberto). Feche-o e tente novamente.")
                .arg(name));
    if (has(e, isc_network_error) || has(e, isc_net_connect_err) || has(e, isc_unavailable))
        return failure(
            DbOpenFault::Unreachable,
            QStringLiteral("O servidor do banco de dados (%1) não responde: verifique se ele está ligado e "
                           "se a rede está funcionando.")
                .arg(name));
    if (has(e, isc_no_priv) || e.osError() == EROFS)
        return failure(DbOpenFault::ReadOnly,
                       QStringLiteral("O arquivo do banco de dados %1 não pode ser gravado "
                                      "(somente leitura ou sem permissão de gravação).")
                           .arg(name));
    if (has(e, isc_io_error)) {
        switch (e.osError()) {
        case ENOENT:
        case ENOTDIR:
            return failure(DbOpenFault::Missing,
                           QStringLiteral("O arquivo do banco de dados %1 não foi encontrado.").arg(name));
        case EISDIR:
            return failure(DbOpenFault::Directory,
                           QStringLiteral("%1 é uma pasta, não um arquivo de banco de dados.").arg(name));
        case EACCES:
        case EPERM:
            return failure(
                DbOpenFault::NoPermission,
                QStringLiteral("Sem permissão para abrir o arquivo do banco de dados %1.").arg(name));
        case 0:
            // The engine read less than a header page: a file that was cut short, or no database.
            return failure(
                DbOpenFault::NotDatabase,
                QStringLiteral("O arquivo %1 não é um banco de dados ou está incompleto.").arg(name));
        default:
            return failure(DbOpenFault::Other,
                           QStringLiteral("Erro do sistema ao ler o arquivo do banco de dados %1: "
                                          "%2")
                               .arg(name, QString::fromLocal8Bit(std::strerror(e.osError()))));
        }
    }
    if (has(e, isc_bad_db_format))
        return failure(
            DbOpenFault::NotDatabase,
            QStringLiteral("O arquivo %1 não é um banco de dados (ou o seu cabeçalho está danificado).")
                .arg(name));
    if (has(e, isc_wrong_ods))
        return failure(
            DbOpenFault::WrongVersion,
            QStringLiteral("O banco de dados %1 foi criado por outra versão do servidor de banco de dados.")
                .arg(name));
    if (has(e, isc_db_corrupt) || has(e, isc_bug_check) || has(e, isc_badpage))
        return failure(DbOpenFault::Damaged,
                       damagedDatabaseText(databaseName, QStringLiteral("o servidor de banco de "
                                                                        "dados o recusou.")));
    // The engine's own words go to the log (the caller logs the whole status), not to the user.
    return failure(DbOpenFault::Other,
                   QStringLiteral("O banco de dados %1 não pôde ser aberto (os detalhes estão no registro do "
                                  "programa). Entre em contato com o nosso suporte técnico: 0800 555 0199.")
                       .arg(name));
}

DbOpenFailure checkDatabaseFile(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return failure(DbOpenFault::Missing,
                       QStringLiteral("O arquivo do banco de dados %1 não foi encontrado.").arg(shown(path)));
    if (info.isDir())
        return failure(DbOpenFault::Directory,
                       QStringLiteral("%1 é uma pasta, não um arquivo de banco de dados.").arg(shown(path)));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return failure(
            DbOpenFault::NoPermission,
            QStringLiteral("Sem permissão para abrir o arquivo do banco de dados %1.").arg(shown(path)));
    auto notDatabase = [&] {
        return failure(
            DbOpenFault::NotDatabase,
            QStringLiteral("O arquivo %1 não é um banco de dados (ou o seu cabeçalho está danificado).")
                .arg(shown(path)));
    };
    auto damaged = [&](const QString& detail) {
        return failure(DbOpenFault::Damaged, damagedDatabaseText(path, detail));
    };

    const QByteArray head = file.read(1024);
    if (head.size() < kHeaderOdsVersionAt + 2)
        return notDatabase();
    const auto* h = reinterpret_cast<const unsigned char*>(head.constData());
    const unsigned pageSize = get16(h + kHeaderPageSizeAt);
    const bool pageSizeOk = pageSize >= 1024 && pageSize <= 32768 && (pageSize & (pageSize - 1)) == 0;
    if (h[0] != kPageTypeHeader || !pageSizeOk)
        return notDatabase();
    const unsigned ods = get16(h + kHeaderOdsVersionAt) & 0x7FFF;
    if (ods != kOdsMajor)
        return failure(
            DbOpenFault::WrongVersion,
            QStringLiteral("O banco de dados %1 foi criado por outra versão do servidor de banco de dados.")
                .arg(shown(path)));
    const qint64 size = file.size();
    if (size % pageSize != 0 || size < qint64(pageSize) * 4)
        return damaged(
            QStringLiteral("o tamanho do arquivo (%1 bytes) não é um número inteiro de páginas.").arg(size));

    // Every page in turn: its type, the number it says it has and, on the data pages of the
    // system tables, the record index. Read in large blocks: the file is read once, in order.
    const qint64 pages = size / pageSize;
    const qint64 pagesPerBlock = qMax<qint64>(1, (4 << 20) / pageSize);
    file.seek(0);
    for (qint64 first = 0; first < pages; first += pagesPerBlock) {
        const QByteArray block = file.read(qMin(pagesPerBlock, pages - first) * pageSize);
        if (block.size() % pageSize != 0 || block.isEmpty())
            return damaged(QStringLiteral("não foi possível ler a página %1.").arg(first));
        const qint64 inBlock = block.size() / pageSize;
        for (qint64 k = 0; k < inBlock; ++k) {
            const qint64 number = first + k;
            const auto* p = reinterpret_cast<const unsigned char*>(block.constData()) + k * pageSize;
            const unsigned char type = p[0];
            if (type == 0)
                continue; // a page not in use
            if (type > kMaxPageType || (number > 0 && type == kPageTypeHeader))
                return damaged(
                    QStringLiteral("a página %1 tem um tipo desconhecido (%2).").arg(number).arg(type));
            if (number > 0 && get32(p + kPageNumberAt) != quint32(number))
                return damaged(QStringLiteral("a página %1 diz ser a página %2.")
                                   .arg(number)
                                   .arg(get32(p + kPageNumberAt)));
            if (type != kPageTypeData || get16(p + kDataRelationAt) >= kFirstUserRelation)
                continue;
            const unsigned count = get16(p + kDataCountAt);
            const unsigned indexEnd = kDataIndexAt + 4 * count;
            if (indexEnd > pageSize)
                return damaged(
                    QStringLiteral("a página %1 (tabela do sistema) tem %2 registros, mais do que cabem "
                                   "nela.")
                        .arg(number)
                        .arg(count));
            for (unsigned r = 0; r < count; ++r) {
                const unsigned offset = get16(p + kDataIndexAt + 4 * r);
                const unsigned length = get16(p + kDataIndexAt + 4 * r + 2);
                if (offset == 0 && length == 0)
                    continue; // a deleted record's slot
                if (offset < indexEnd || offset + length > pageSize)
                    return damaged(
                        QStringLiteral("o registro %1 da página %2 (tabela do sistema) está fora da "
                                       "página.")
                            .arg(r)
                            .arg(number));
            }
        }
    }
    (void)kPageHeaderBytes;
    return {};
}

DbOpenFailure checkSystemTables(fb::Connection& connection, const QString& databaseName)
{
    try {
        fb::Transaction transaction(connection);
        fb::TransactionParams params;
        params.readOnly = true;
        transaction.start(params);
        QStringList tables;
        {
            fb::Statement list(transaction);
            list.prepare(
                QStringLiteral("select trim(rdb$relation_name) from rdb$relations where rdb$system_flag = 1 "
                               "and rdb$view_blr is null and rdb$relation_type in (0, 3) order by 1"));
            list.execute();
            fb::Row row;
            while (list.fetch(row))
                tables << row.value(0).toString();
        }
        for (const QString& table : tables) {
            if (!table.startsWith(QLatin1String("RDB$")))
                continue; // monitoring and security tables are not pages of this file
            fb::Statement count(transaction);
            count.prepare(QStringLiteral("select count(*) from \"%1\"").arg(table));
            count.execute();
            fb::Row row;
            count.fetch(row);
        }
        transaction.rollback();
    } catch (const fb::DbError& e) {
        DbOpenFailure f = describeOpenError(e, databaseName);
        if (f.fault == DbOpenFault::Other)
            f = failure(DbOpenFault::Damaged,
                        damagedDatabaseText(databaseName, e.message().section(QLatin1Char('\n'), 0, 0)));
        return f;
    }
    return {};
}

} // namespace lumetra
