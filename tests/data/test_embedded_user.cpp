// The embedded engine needs no server, no security database and no shared lock directory:
// an ordinary user opens a database even after root has used the engine on this machine.

#include "DbTestSupport.h"
#include "UDPacientes.h"

#include <cstring>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace lumetra;

namespace {

// Creates, opens and writes a database in `dir`; 0 on success.
int useDatabase(const QString& dir)
{
    try {
        const QString path = dir + QStringLiteral("/DATABASE.GDB");
        if (!QFile::exists(path))
            createClinicalDatabase(path);
        TDMPrincipal dm;
        if (!dm.PSetDataBaseName(path))
            return 2;
        PacienteDados p;
        p.Nome = QStringLiteral("Usuário %1").arg(::getuid());
        TDPacientes(dm).InsertPacientes(p, QDate::currentDate(), 0);
        return TDPacientes(dm).SelectCodigoPacienteByNome(p.Nome) > 0 ? 0 : 3;
    } catch (const fb::DbError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 4;
    }
}

} // namespace

TEST(EmbeddedEngine, WorksForRootAndForAnOrdinaryUser)
{
    QTemporaryDir rootDir;
    ASSERT_EQ(useDatabase(rootDir.path()), 0);
    if (::getuid() != 0)
        return; // this run is the ordinary user's case already

    QTemporaryDir userDir;
    ::chmod(QFile::encodeName(userDir.path()).constData(), 0777);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child keeps the parent's engine state, so it starts a fresh program instead.
        const QByteArray self = QFile::encodeName(QStringLiteral("/proc/self/exe"));
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(10);
        const QByteArray dirArg = QFile::encodeName(userDir.path());
        ::unsetenv("FIREBIRD_LOCK");
        ::execl(self.constData(), self.constData(), "--as-user", dirArg.constData(),
                static_cast<char*>(nullptr));
        ::_exit(11);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    struct stat st
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(userDir.filePath(QStringLiteral("DATABASE.GDB"))).constData(), &st),
              0);
    EXPECT_EQ(st.st_uid, 65534u);
}

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--as-user") == 0)
        return useDatabase(QString::fromLocal8Bit(argv[2]));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
