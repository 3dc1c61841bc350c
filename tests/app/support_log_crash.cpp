// A process that opens the support log in the folder it is given, then dies by the signal it
// is told: the test reads what the crash left in the log.
#include "SupportLog.h"

#include <QCoreApplication>
#include <QLoggingCategory>

#include <csignal>
#include <cstdlib>
#include <cstring>

Q_LOGGING_CATEGORY(lcProbeDatabase, "lumetra.database")

namespace {

// Kept out of line so that the backtrace shows a frame of this program above the handler's.
[[gnu::noinline]] void crash(const char* how)
{
    if (std::strcmp(how, "segv") == 0) {
        volatile int* nowhere = nullptr;
        *nowhere = 1;
    } else if (std::strcmp(how, "abort") == 0) {
        std::abort();
    } else if (std::strcmp(how, "fpe") == 0) {
        std::raise(SIGFPE);
    } else if (std::strcmp(how, "bus") == 0) {
        std::raise(SIGBUS);
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3 || !lumetra::support::install(QString::fromLocal8Bit(argv[1]), QStringLiteral("sonda")))
        return 2;
    qCWarning(lcProbeDatabase) << "antes da falha";
    crash(argv[2]);
    return 0;
}
