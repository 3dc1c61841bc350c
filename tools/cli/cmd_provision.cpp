// lumetra-cli provision [PASTA] [opções da preparação]: lays out a workstation directory (the
// settings, connection file, database, data folders and module settings of its own; the
// program, modules and examples linked from where lumetra-cli is installed). Without PASTA, the
// workstation of the system configuration file. Only what is missing is created: a
// workstation's settings, database and data are never overwritten.
#include "Command.h"
#include "WorkstationDir.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>

namespace {
int runProvision(const QStringList& arguments)
{
    QStringList rest = arguments;
    QString dir;
    if (!rest.isEmpty() && !rest.first().startsWith(QStringLiteral("--")))
        dir = rest.takeFirst();
    const QString exeDir = QCoreApplication::applicationDirPath();
    if (dir.isEmpty()) {
        dir = lumetra::resolveWorkstationDir(exeDir);
        if (dir == exeDir && !lumetra::isWorkstation(dir))
            return lumetra::cli::fail("provision",
                                      QStringLiteral("nenhuma pasta indicada e %1 não define ESTACAO")
                                          .arg(lumetra::systemConfigPath()),
                                      2);
    }
    dir = QDir(dir).absolutePath();
    const QString failure = lumetra::provisionWorkstation(exeDir, dir, rest);
    if (!failure.isEmpty())
        return lumetra::cli::fail("provision", failure);
    std::printf("estação preparada em %s\n", qUtf8Printable(dir));
    return 0;
}
} // namespace

LUMETRA_CLI_COMMAND("provision",
                    "[PASTA] [opções]  prepara a pasta de uma estação (sem PASTA: a ESTACAO de "
                    "/etc/lumetra/lumetra.conf); só cria o que falta",
                    runProvision, false);
