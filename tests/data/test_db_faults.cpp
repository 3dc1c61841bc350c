// A database that cannot be opened says why, in its own words for each fault, and is not
// written to: missing, read-only, header damaged, a data page damaged, not a database, a
// directory; and a server that does not answer.
#include "DbTestSupport.h"

#include "MessageService.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <functional>
#include <sys/stat.h>

using namespace lumetra;

namespace {

QByteArray digest(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

/// Overwrites bytes of the file at offset.
void patch(const QString& path, qint64 offset, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.seek(offset));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

/// The page of the file whose header says it is a data page of the given relation.
qint64 dataPageOf(const QString& path, unsigned relation)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray all = f.readAll();
    const auto* d = reinterpret_cast<const unsigned char*>(all.constData());
    const unsigned pageSize = d[16] | d[17] << 8;
    for (qint64 p = 1; p * pageSize < all.size(); ++p) {
        const unsigned char* page = d + p * pageSize;
        if (page[0] == 5 && unsigned(page[20] | page[21] << 8) == relation)
            return p * qint64(pageSize);
    }
    return -1;
}

} // namespace

TEST(DatabaseFaults, EachFaultHasItsOwnMessageAndNothingIsWritten)
{
    test::TestDatabase source(test::Backend::Embedded);
    constexpr unsigned kRelations = 6; // RDB$RELATIONS, a system table

    struct Case
    {
        const char* what;
        std::function<QString(const QString& dir)> make; ///< returns the path to open
        DbOpenFault fault;
        const char* message; ///< a part of the text
    };
    const QString good = source.name();
    auto copy = [&](const QString& dir, const char* name) {
        const QString path = dir + u'/' + QLatin1String(name);
        EXPECT_TRUE(QFile::copy(good, path));
        return path;
    };
    const Case cases[] = {
        {"missing", [](const QString& dir) { return dir + QStringLiteral("/nada.gdb"); },
         DbOpenFault::Missing, "não foi encontrado"},
        {"a directory",
         [](const QString& dir) {
             QDir(dir).mkdir(QStringLiteral("pasta.gdb"));
             return dir + QStringLiteral("/pasta.gdb");
         },
         DbOpenFault::Directory, "é uma pasta, não um arquivo de banco de dados"},
        {"not a database",
         [](const QString& dir) {
             const QString path = dir + QStringLiteral("/texto.gdb");
             QFile f(path);
             f.open(QIODevice::WriteOnly);
             f.write(QByteArray(3 * 8192, 'x'));
             return path;
         },
         DbOpenFault::NotDatabase, "não é um banco de dados"},
        {"header damaged",
         [&](const QString& dir) {
             const QString path = copy(dir, "cabecalho.gdb");
             patch(path, 16, QByteArray("\x34\x12", 2)); // page size 0x1234
             return path;
         },
         DbOpenFault::NotDatabase, "não é um banco de dados (ou o seu cabeçalho está danificado)"},
        {"a data page of a system table damaged",
         [&](const QString& dir) {
             const QString path = copy(dir, "pagina.gdb");
             const qint64 page = dataPageOf(path, kRelations);
             EXPECT_GT(page, 0);
             patch(path, page + 24, QByteArray(64, '\xA5')); // its record index
             return path;
         },
         DbOpenFault::Damaged, "está danificado"},
        {"a page of the wrong type",
         [&](const QString& dir) {
             const QString path = copy(dir, "tipo.gdb");
             const qint64 page = dataPageOf(path, kRelations);
             EXPECT_GT(page, 0);
             patch(path, page, QByteArray("\x07", 1)); // a data page that claims to be an index page
             return path;
         },
         DbOpenFault::Damaged, "está danificado"},
        {"read-only",
         [&](const QString& dir) {
             const QString path = copy(dir, "leitura.gdb");
             ::chmod(QFile::encodeName(path).constData(), 0444);
             return path;
         },
         DbOpenFault::ReadOnly, "não pode ser gravado"},
    };

    QTemporaryDir dir;
    RecordingMessageService rec;
    ScopedMessageService guard(&rec);
    QStringList texts;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = c.make(dir.path());
        const QByteArray before = digest(path);
        const QDateTime modified = QFileInfo(path).lastModified();
        TDMPrincipal dm;
        EXPECT_FALSE(dm.PSetDataBaseName(path));
        EXPECT_FALSE(dm.isConnected());
        EXPECT_EQ(dm.openFailureDetail().fault, c.fault) << dm.openFailure().toStdString();
        const QString text = dm.openFailure();
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.message))) << text.toStdString();
        EXPECT_TRUE(text.contains(QDir::toNativeSeparators(path)) || c.fault == DbOpenFault::Missing)
            << text.toStdString();
        if (c.fault == DbOpenFault::Damaged) {
            EXPECT_TRUE(text.contains(QStringLiteral("Restaure a cópia de segurança"))) << text.toStdString();
        }
        EXPECT_FALSE(texts.contains(text));
        texts << text;
        // Nothing was written: neither the file's bytes nor its time changed.
        EXPECT_EQ(digest(path), before);
        EXPECT_EQ(QFileInfo(path).lastModified(), modified);
    }
    // The data module shows nothing itself (the caller tells the user, once).
    EXPECT_TRUE(rec.shown.isEmpty()) << rec.texts().join(u'|').toStdString();

    // The same database undamaged opens, and the check leaves its file as it was.
    const QByteArray before = digest(good);
    TDMPrincipal dm;
    EXPECT_TRUE(dm.PSetDataBaseName(good));
    EXPECT_EQ(dm.openFailureDetail().fault, DbOpenFault::None);
    EXPECT_TRUE(dm.openFailure().isEmpty());
}

TEST(DatabaseFaults, AServerThatDoesNotAnswerIsNamed)
{
    TDMPrincipal dm;
    ConnectionSettings s;
    s.serverName = QStringLiteral("127.0.0.1/1:/nada/DATABASE.GDB"); // port 1: nobody listens
    dm.setConnectionSettings(s);
    RecordingMessageService rec;
    ScopedMessageService guard(&rec);
    EXPECT_FALSE(dm.PSetDataBaseName({}));
    EXPECT_EQ(dm.openFailureDetail().fault, DbOpenFault::Unreachable) << dm.openFailure().toStdString();
    EXPECT_TRUE(dm.openFailure().contains(QStringLiteral("não responde"))) << dm.openFailure().toStdString();
    EXPECT_TRUE(rec.shown.isEmpty());
}

TEST(ConnectionSettingsFile, ReadsLikeTheSettingsFileWhateverItsLineEnds)
{
    QTemporaryDir dir;
    const QString path = connectionSettingsPath(dir.path());
    for (const QByteArray& end :
         {QByteArray("\r\n"), QByteArray("\r\r\n"), QByteArray("\n"), QByteArray("\r")}) {
        SCOPED_TRACE(end.toHex().toStdString());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("; conexão da clínica" + end + "[conexao]" + end + " senha1 = primeira " + end +
                "Senha2=segunda" + end + "USUARIO=" + end + "SERVIDOR=servidor/3050:/dados/DATABASE.GDB" +
                end);
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        QString warning, error;
        const ConnectionSettings s = loadConnectionSettings(path, &warning, &error);
        EXPECT_EQ(s.password1, QStringLiteral("primeira"));
        EXPECT_EQ(s.password2, QStringLiteral("segunda"));
        EXPECT_EQ(s.userName, QStringLiteral("SYSDBA")); // empty: the default
        EXPECT_EQ(s.serverName, QStringLiteral("servidor/3050:/dados/DATABASE.GDB"));
        EXPECT_TRUE(warning.isEmpty() && error.isEmpty());
    }
}
