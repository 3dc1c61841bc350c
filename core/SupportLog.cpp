#include "SupportLog.h"

#include "BuildInfo.h"
#include "MessageService.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSysInfo>

#include <execinfo.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <mutex>

namespace lumetra {

Q_LOGGING_CATEGORY(lcSupport, "lumetra.support")

namespace support {

namespace {

constexpr int kCrashSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE};

struct LogState
{
    std::mutex mutex;
    QString path;
    QByteArray nativePath;
    QByteArray rotatedPath;
    QByteArray program;
    std::function<QString()> windowName;
    QtMessageHandler previous = nullptr;
    bool installed = false;
};

LogState& state()
{
    // Never destroyed: Qt and the modules may still log while the process's statics go at exit.
    static LogState* s = new LogState;
    return *s;
}

// Read by the crash handler: a plain int, set before the handler is installed.
volatile int g_fd = -1;
char g_crashHeader[256];
struct sigaction g_previousActions[sizeof(kCrashSignals) / sizeof(kCrashSignals[0])];
char g_altStack[64 * 1024];

int openLog(const QByteArray& path)
{
    return ::open(path.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
}

/// Another process may have rotated the file: follow the name, not the old file.
void followRotation(LogState& s)
{
    struct stat byName
    {
    };
    struct stat byFd
    {
    };
    if (g_fd >= 0 && ::fstat(g_fd, &byFd) == 0 && ::stat(s.nativePath.constData(), &byName) == 0 &&
        byName.st_ino == byFd.st_ino && byName.st_dev == byFd.st_dev)
        return;
    const int fd = openLog(s.nativePath);
    if (fd < 0)
        return;
    const int old = g_fd;
    g_fd = fd;
    if (old >= 0)
        ::close(old);
}

void rotateIfFull(LogState& s, qint64 adding)
{
    struct stat st
    {
    };
    if (::fstat(g_fd, &st) != 0 || st.st_size + adding <= kMaxLogBytes)
        return;
    // One writer rotates at a time; the others follow the new file by its name.
    if (::flock(g_fd, LOCK_EX) != 0)
        return;
    struct stat byName
    {
    };
    if (::stat(s.nativePath.constData(), &byName) == 0 && byName.st_ino == st.st_ino)
        ::rename(s.nativePath.constData(), s.rotatedPath.constData());
    ::flock(g_fd, LOCK_UN);
    followRotation(s);
}

void writeLine(const QString& category, const char* level, const QString& text)
{
    LogState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (g_fd < 0)
        return;
    QString oneLine = text;
    oneLine.replace(QLatin1String("\r\n"), QLatin1String(" | "));
    oneLine.replace(u'\n', QLatin1String(" | "));
    oneLine.replace(u'\r', QLatin1String(" | "));
    const QByteArray line =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toUtf8() + ' ' +
        s.program + '[' + QByteArray::number(qint64(::getpid())) + "] " + level + ' ' + category.toUtf8() +
        ": " + oneLine.toUtf8() + '\n';
    followRotation(s);
    rotateIfFull(s, line.size());
    const ssize_t written = ::write(g_fd, line.constData(), size_t(line.size()));
    (void)written; // a full disk must not stop the program: the log is lost, the work is not
}

bool wanted(const char* category, QtMsgType type)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        return true;
    const QByteArray name(category ? category : "");
    return name.startsWith("lumetra.database") || name.startsWith("lumetra.modules") ||
           name == "lumetra.support";
}

const char* levelName(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return "DEBUG";
    case QtInfoMsg:
        return "INFO";
    case QtWarningMsg:
        return "AVISO";
    case QtCriticalMsg:
        return "ERRO";
    case QtFatalMsg:
        return "FATAL";
    }
    return "?";
}

void messageHandler(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (wanted(context.category, type))
        writeLine(QString::fromUtf8(context.category ? context.category : "default"), levelName(type), text);
    // The program's own events are for the log alone: a command's output stays as it was.
    const bool logOnly =
        context.category && std::strcmp(context.category, "lumetra.support") == 0 && type == QtInfoMsg;
    if (QtMessageHandler previous = state().previous; previous && !logOnly)
        previous(type, context, text);
}

QString captionOf(MsgIcon icon)
{
    switch (icon) {
    case MsgIcon::Error:
        return QStringLiteral("erro");
    case MsgIcon::Warning:
        return QStringLiteral("aviso");
    case MsgIcon::Question:
        return QStringLiteral("pergunta");
    case MsgIcon::Information:
    case MsgIcon::None:
        break;
    }
    return QStringLiteral("informação");
}

void messageShown(const Message& message)
{
    LogState& s = state();
    QString window;
    if (s.windowName)
        window = s.windowName();
    if (window.isEmpty())
        window = QString::fromUtf8(s.program);
    writeLine(QStringLiteral("lumetra.messages"), "MSG",
              QStringLiteral("%1 \"%2\" na janela \"%3\": %4")
                  .arg(captionOf(message.icon), message.caption, window, message.text));
}

void writeAll(int fd, const char* text)
{
    size_t left = std::strlen(text);
    while (left > 0) {
        const ssize_t n = ::write(fd, text, left);
        if (n <= 0)
            return;
        text += n;
        left -= size_t(n);
    }
}

const char* signalName(int sig)
{
    switch (sig) {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGABRT:
        return "SIGABRT";
    case SIGBUS:
        return "SIGBUS";
    case SIGFPE:
        return "SIGFPE";
    default:
        return "?";
    }
}

// Only async-signal-safe calls: write, backtrace_symbols_fd (with backtrace primed at install),
// sigaction, raise.
void onCrash(int sig)
{
    const int fd = g_fd;
    if (fd >= 0) {
        writeAll(fd, g_crashHeader);
        writeAll(fd, "FALHA: o programa terminou com o sinal ");
        char number[8];
        int n = sig, i = int(sizeof(number)) - 1;
        number[i] = '\0';
        do {
            number[--i] = char('0' + n % 10);
            n /= 10;
        } while (n > 0 && i > 0);
        writeAll(fd, number + i);
        writeAll(fd, " (");
        writeAll(fd, signalName(sig));
        writeAll(fd, "); pilha de chamadas:\n");
        void* frames[64];
        const int count = backtrace(frames, 64);
        backtrace_symbols_fd(frames, count, fd);
        ::fsync(fd);
    }
    // The default action ends the process as the signal would have (core file, exit status).
    struct sigaction dfl
    {
    };
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    ::sigaction(sig, &dfl, nullptr);
    ::raise(sig);
}

void installCrashHandler(const QByteArray& program)
{
    // backtrace loads its unwinder on first use, which allocates: do it now, not in the handler.
    void* prime[2];
    backtrace(prime, 2);
    std::snprintf(g_crashHeader, sizeof(g_crashHeader), "---- %s[%lld] ", program.constData(),
                  static_cast<long long>(::getpid()));
    stack_t stack{};
    stack.ss_sp = g_altStack;
    stack.ss_size = sizeof(g_altStack);
    ::sigaltstack(&stack, nullptr); // a stack overflow still gets its backtrace
    for (size_t i = 0; i < std::size(kCrashSignals); ++i) {
        struct sigaction action
        {
        };
        action.sa_handler = onCrash;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_ONSTACK | SA_RESETHAND;
        ::sigaction(kCrashSignals[i], &action, &g_previousActions[i]);
    }
}

void removeCrashHandler()
{
    for (size_t i = 0; i < std::size(kCrashSignals); ++i)
        ::sigaction(kCrashSignals[i], &g_previousActions[i], nullptr);
}

} // namespace

QString logDirFor(const QString& workstationDir)
{
    return QDir(workstationDir).filePath(QStringLiteral("Registros"));
}

bool install(const QString& dir, const QString& program)
{
    uninstall();
    if (!QDir().mkpath(dir))
        return false;
    ::chmod(QFile::encodeName(dir).constData(), 0700);
    LogState& s = state();
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.path = QDir(dir).filePath(QStringLiteral("lumetra.log"));
        s.nativePath = QFile::encodeName(s.path);
        s.rotatedPath = s.nativePath + ".1";
        s.program = program.toUtf8();
        const int fd = openLog(s.nativePath);
        if (fd < 0) {
            s.path.clear();
            return false;
        }
        g_fd = fd;
        s.installed = true;
    }
    s.previous = qInstallMessageHandler(messageHandler);
    setMessageObserver(messageShown);
    installCrashHandler(s.program);
    return true;
}

void uninstall()
{
    LogState& s = state();
    if (!s.installed)
        return;
    removeCrashHandler();
    setMessageObserver(nullptr);
    qInstallMessageHandler(s.previous);
    std::lock_guard<std::mutex> lock(s.mutex);
    s.previous = nullptr;
    s.installed = false;
    const int fd = g_fd;
    g_fd = -1;
    if (fd >= 0)
        ::close(fd);
    s.path.clear();
}

QString logPath()
{
    LogState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.path;
}

void setWindowNameSource(std::function<QString()> source)
{
    state().windowName = std::move(source);
}

QString workstationName()
{
    return QSysInfo::machineHostName();
}

void logStart(int programSchemaVersion)
{
    qCInfo(lcSupport).noquote() << QStringLiteral(
                                       "início: Lumetra %1 (revisão %2), esquema do programa %3, estação %4")
                                       .arg(programVersionText(), sourceRevision())
                                       .arg(programSchemaVersion)
                                       .arg(workstationName());
}

void logEnd(int exitCode)
{
    qCInfo(lcSupport).noquote() << QStringLiteral("fim: Lumetra %1, estação %2, código de saída %3")
                                       .arg(programVersionText(), workstationName())
                                       .arg(exitCode);
}

} // namespace support

} // namespace lumetra
