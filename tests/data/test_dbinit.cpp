// lumetra-cli db-init and the provisioning step that uses it, run as the workstation runs them.

#include "DbTestSupport.h"
#include "UDMedicos.h"

#include <QFileInfo>
#include <QProcess>

#include <grp.h>
#include <sys/stat.h>

using namespace lumetra;

namespace {

const QString kCli = QStringLiteral(LUMETRA_STAGE_DIR "/lumetra-cli");

struct ProcessResult
{
    int status;
    QString out;
    QString err;
};

ProcessResult run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(60000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

} // namespace

TEST(DbInit, CreatesANewDatabaseAndNeverOverwrites)
{
    ASSERT_TRUE(QFileInfo(kCli).isExecutable()) << "build lumetra-cli first";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("DATABASE.GDB"));
    const ProcessResult made = run(kCli, {QStringLiteral("db-init"), path});
    ASSERT_EQ(made.status, 0) << made.err.toStdString();
    struct stat st
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "clinical records are the owner's only";
    // With a clinic group: that group may read and write too.
    const QString shared = dir.filePath(QStringLiteral("GRUPO.GDB"));
    const ProcessResult grouped =
        run(kCli, {QStringLiteral("db-init"), shared, QStringLiteral("--grupo"), QStringLiteral("daemon")});
    ASSERT_EQ(grouped.status, 0) << grouped.err.toStdString();
    ASSERT_EQ(::stat(QFile::encodeName(shared).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0660u);
    EXPECT_EQ(st.st_gid, ::getgrnam("daemon")->gr_gid);
    EXPECT_NE(run(kCli, {QStringLiteral("db-init"), dir.filePath(QStringLiteral("X.GDB")),
                         QStringLiteral("--grupo"), QStringLiteral("grupo-que-nao-existe")})
                  .status,
              0);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("X.GDB"))));
    TDMPrincipal dm;
    ASSERT_TRUE(dm.PSetDataBaseName(path));
    EXPECT_EQ(TDMedicos(dm).CountMedicos(), 0);
    EXPECT_GT(dm.IBLaudosTexto.recordCount(), 0); // the phrase library came with it
    dm.PDesconectionDataBase();

    const QByteArray before = [&] {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    const ProcessResult again = run(kCli, {QStringLiteral("db-init"), path});
    EXPECT_NE(again.status, 0);
    EXPECT_TRUE(again.err.contains(QStringLiteral("já existe"))) << again.err.toStdString();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);

    EXPECT_EQ(run(kCli, {QStringLiteral("db-init")}).status, 2);
    const ProcessResult nowhere =
        run(kCli, {QStringLiteral("db-init"), dir.filePath(QStringLiteral("falta/DATABASE.GDB"))});
    EXPECT_NE(nowhere.status, 0);
    EXPECT_FALSE(nowhere.err.isEmpty());
}

TEST(ProvisionDatabase, CreatesWhatIsMissingAndKeepsWhatExists)
{
    ASSERT_TRUE(QFileInfo(kCli).isExecutable()) << "build lumetra-cli first";
    QTemporaryDir stage;
    ASSERT_TRUE(QFile::link(kCli, stage.filePath(QStringLiteral("lumetra-cli"))));
    const QString script = QStringLiteral(LUMETRA_SOURCE_DIR "/tools/workstation/provision.d/20-database.sh");
    const ProcessResult first =
        run(QStringLiteral("bash"), {script, stage.path(), QStringLiteral(LUMETRA_SOURCE_DIR)});
    ASSERT_EQ(first.status, 0) << first.err.toStdString();
    const QString db = stage.filePath(QStringLiteral("BancoDados/DATABASE.GDB"));
    const QString conn = stage.filePath(QStringLiteral("Conexao.ini"));
    ASSERT_TRUE(QFile::exists(db));
    struct stat st
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(conn).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const ConnectionSettings s = loadConnectionSettings(conn);
    EXPECT_EQ(s.password1, QStringLiteral("pwlk83"));
    EXPECT_EQ(s.password2, QStringLiteral("bluefin77"));

    // A second run: a doctor added in between is still there, the edited settings too.
    {
        TDMPrincipal dm;
        ASSERT_TRUE(dm.PSetDataBaseName(db));
        MedicoDados m;
        m.Nome = QStringLiteral("Dra. Existente");
        TDMedicos(dm).InsertMedicos(m);
    }
    QFile edit(conn);
    ASSERT_TRUE(edit.open(QIODevice::WriteOnly));
    edit.write("[CONEXAO]\r\nSENHA1=trocada\r\n");
    edit.close();
    const ProcessResult second =
        run(QStringLiteral("bash"), {script, stage.path(), QStringLiteral(LUMETRA_SOURCE_DIR)});
    ASSERT_EQ(second.status, 0) << second.err.toStdString();
    EXPECT_EQ(loadConnectionSettings(conn).password1, QStringLiteral("trocada"));
    TDMPrincipal dm;
    ASSERT_TRUE(dm.PSetDataBaseName(db));
    EXPECT_EQ(TDMedicos(dm).SelectCodigoMedicoByNome(QStringLiteral("Dra. Existente")), 1);
    // Provisioning output never carries the passwords.
    EXPECT_FALSE((first.out + first.err + second.out + second.err).contains(QStringLiteral("pwlk83")));
}
