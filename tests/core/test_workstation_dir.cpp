// Where the program finds its workstation: a stage is its own workstation; an installed
// program follows ESTACAO of the system configuration file; a first start lays it out there
// with links back to the program and nothing written beside the program.
#include "WorkstationDir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace lumetra;

namespace {

void writeFile(const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

struct ConfCase
{
    const char* name;
    QByteArray conf;  // empty: no configuration file at all
    QString expected; // "@PROGRAM@", "@HOME@/..." or an absolute path
};

class WorkstationDirTest : public ::testing::TestWithParam<ConfCase>
{
};

TEST_P(WorkstationDirTest, ResolvesFromTheSystemConfiguration)
{
    const ConfCase& c = GetParam();
    QTemporaryDir tmp;
    const QString program = tmp.filePath(QStringLiteral("opt/lumetra"));
    QDir().mkpath(program);
    const QString conf = tmp.filePath(QStringLiteral("etc/lumetra.conf"));
    if (!c.conf.isEmpty())
        writeFile(conf, c.conf);
    qputenv("LUMETRA_SYSTEM_CONF", conf.toLocal8Bit());

    QString expected = c.expected;
    expected.replace(QStringLiteral("@PROGRAM@"), program);
    expected.replace(QStringLiteral("@HOME@"), QDir::homePath());
    EXPECT_EQ(resolveWorkstationDir(program), expected) << c.name;
    qunsetenv("LUMETRA_SYSTEM_CONF");
}

INSTANTIATE_TEST_SUITE_P(
    Table, WorkstationDirTest,
    ::testing::Values(ConfCase{"no configuration file", {}, QStringLiteral("@PROGRAM@")},
                      ConfCase{"home-relative", "# comentario\nESTACAO=~/.local/share/lumetra/estacao\n",
                               QStringLiteral("@HOME@/.local/share/lumetra/estacao")},
                      ConfCase{"$HOME and quotes", "ESTACAO=\"$HOME/Lumetra\"\n",
                               QStringLiteral("@HOME@/Lumetra")},
                      ConfCase{"absolute, key in lower case", "estacao = /srv/lumetra/estacao\n",
                               QStringLiteral("/srv/lumetra/estacao")},
                      ConfCase{"relative path refused", "ESTACAO=estacao\n", QStringLiteral("@PROGRAM@")},
                      ConfCase{"empty value", "ESTACAO=\n", QStringLiteral("@PROGRAM@")},
                      ConfCase{"other keys only", "OUTRA=/x\n", QStringLiteral("@PROGRAM@")}));

TEST(WorkstationDir, AStageIsItsOwnWorkstationWhateverTheConfigurationSays)
{
    QTemporaryDir tmp;
    writeFile(tmp.filePath(QStringLiteral("stage/VK1200.ini")), "[VK]\r\n");
    writeFile(tmp.filePath(QStringLiteral("lumetra.conf")), "ESTACAO=/srv/elsewhere\n");
    qputenv("LUMETRA_SYSTEM_CONF", tmp.filePath(QStringLiteral("lumetra.conf")).toLocal8Bit());
    EXPECT_EQ(resolveWorkstationDir(tmp.filePath(QStringLiteral("stage"))),
              tmp.filePath(QStringLiteral("stage")));
    qunsetenv("LUMETRA_SYSTEM_CONF");
}

TEST(WorkstationDir, ATestNeverReadsTheMachinesConfiguration)
{
    // Under the test marker without LUMETRA_SYSTEM_CONF, /etc/lumetra/lumetra.conf is not read.
    qunsetenv("LUMETRA_SYSTEM_CONF");
    EXPECT_TRUE(systemConfigPath().isEmpty());
    QTemporaryDir tmp;
    EXPECT_EQ(resolveWorkstationDir(tmp.path()), tmp.path());
}

TEST(WorkstationDir, FirstStartLaysOutAWorkstationLinkedToTheProgram)
{
    // The staged build stands for the install prefix: the workstation gets its own settings,
    // connection file and database, and links to the program, modules and examples.
    const QString stage = QString::fromUtf8(LUMETRA_STAGE_DIR);
    if (!QFileInfo::exists(stage + QStringLiteral("/lumetra-cli")))
        GTEST_SKIP() << "lumetra-cli is not staged";
    QTemporaryDir tmp;
    const QString ws = tmp.filePath(QStringLiteral("conta/estacao"));
    ASSERT_EQ(provisionWorkstation(stage, ws), QString());
    EXPECT_TRUE(isWorkstation(ws));
    EXPECT_TRUE(QFileInfo(ws + QStringLiteral("/BancoDados/DATABASE.GDB")).isFile());
    EXPECT_EQ(QFileInfo(ws + QStringLiteral("/Conexao.ini")).permissions() &
                  (QFileDevice::ReadGroup | QFileDevice::ReadOther),
              QFileDevice::Permissions());
    EXPECT_TRUE(QFileInfo(ws + QStringLiteral("/lumetra-cli")).isSymLink());
    EXPECT_TRUE(QFileInfo(ws + QStringLiteral("/Modulos/Captura.so")).isSymLink());
    EXPECT_FALSE(QFileInfo(ws + QStringLiteral("/Modulos/Backup.ini")).isSymLink());
    EXPECT_TRUE(QFileInfo(ws + QStringLiteral("/Modulos/Backup.ini")).isFile());
    // The settings point into the workstation, not into the program's directory.
    QFile ini(ws + QStringLiteral("/VK1200.ini"));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    const QByteArray settings = ini.readAll();
    EXPECT_TRUE(settings.contains((ws + QStringLiteral("/Dados/Exames")).toLatin1()));
    EXPECT_FALSE(settings.contains((stage + QStringLiteral("/Dados")).toLatin1()));

    // A second run keeps what is there.
    writeFile(ws + QStringLiteral("/Dados/Exames/marca.txt"), "fica");
    ASSERT_EQ(provisionWorkstation(stage, ws), QString());
    EXPECT_TRUE(QFileInfo::exists(ws + QStringLiteral("/Dados/Exames/marca.txt")));
}

} // namespace
