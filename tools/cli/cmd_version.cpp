#include "Command.h"

#include <cstdio>

namespace {
int runVersion(const QStringList&)
{
    std::printf("%s\n", LUMETRA_VERSION_TEXT);
    return 0;
}
} // namespace

LUMETRA_CLI_COMMAND("version", "  imprime a versão do sistema", runVersion, false);
