#include "SafeFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumetra {

namespace {

constexpr qint64 kChunk = 1 << 20;

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

QString temporaryBeside(const QString& target)
{
    const QFileInfo info(target);
    return info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".tmp-") +
           QUuid::createUuid().toString(QUuid::Id128).left(12);
}

bool writeAll(int fd, const char* data, qint64 size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

/// The open-write-sync of a temporary; the file is removed again on failure.
class TemporaryFile
{
public:
    explicit TemporaryFile(const QString& target) : m_path(temporaryBeside(target))
    {
        // Clinical data is the owner's (or the clinic group's, when the file it replaces was):
        // never readable by every account of the machine, whatever the umask or the source.
        struct stat st
        {
        };
        mode_t mode = 0600;
        if (::stat(QFile::encodeName(target).constData(), &st) == 0 && S_ISREG(st.st_mode))
            mode = (st.st_mode & 0660) | 0600;
        m_fd = ::open(QFile::encodeName(m_path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (m_fd >= 0)
            (void)::fchmod(m_fd, mode); // the umask may have taken the group's bits away
    }
    ~TemporaryFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        if (!m_kept)
            ::unlink(QFile::encodeName(m_path).constData());
    }
    bool isOpen() const { return m_fd >= 0; }
    bool write(const char* data, qint64 size) { return writeAll(m_fd, data, size); }
    bool syncAndClose()
    {
        const bool synced = ::fsync(m_fd) == 0;
        const bool closed = ::close(m_fd) == 0;
        m_fd = -1;
        return synced && closed;
    }
    QString path() const { return m_path; }
    void keep() { m_kept = true; }

private:
    QString m_path;
    int m_fd = -1;
    bool m_kept = false;
};

} // namespace

QString fileSha256(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("Não foi possível ler %1: %2").arg(path, file.errorString());
        return {};
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file)) {
        if (error)
            *error = QStringLiteral("Não foi possível ler %1: %2").arg(path, file.errorString());
        return {};
    }
    return QString::fromLatin1(hash.result().toHex());
}

bool makeOwnerOnlyPath(const QString& dir)
{
    const QString clean = QDir::cleanPath(QFileInfo(dir).absoluteFilePath());
    QString path;
    for (const QString& part : clean.split(u'/', Qt::SkipEmptyParts)) {
        path += u'/' + part;
        if (::mkdir(QFile::encodeName(path).constData(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    return QFileInfo(clean).isDir();
}

bool syncDirectory(const QString& dir)
{
    const int fd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

bool renameSynced(const QString& from, const QString& to, QString* error, DirectorySync directorySync)
{
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0) {
        if (error)
            *error = QStringLiteral("Não foi possível renomear %1 para %2: %3").arg(from, to, systemError());
        return false;
    }
    if (directorySync == DirectorySync::Now)
        syncDirectory(QFileInfo(to).absolutePath());
    return true;
}

SafeCopy copyFileSafely(const QString& source, const QString& target,
                        const std::function<void(qint64)>& progress, DirectorySync directorySync)
{
    SafeCopy result;
    // Only a regular file is copied, and a link is never followed: a crafted medium must not
    // bring a system file (or block the copy on a pipe).
    const int fd =
        ::open(QFile::encodeName(source).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    struct stat st
    {
    };
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const bool link = fd < 0 && errno == ELOOP;
        result.error =
            link || fd >= 0
                ? QStringLiteral("%1 não é um arquivo comum (ligação simbólica, pasta ou dispositivo): "
                                 "não foi copiado.")
                      .arg(source)
                : QStringLiteral("Não foi possível ler %1: %2").arg(source, systemError());
        if (fd >= 0)
            ::close(fd);
        return result;
    }
    QFile in;
    if (!in.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        result.error = QStringLiteral("Não foi possível ler %1: %2").arg(source, in.errorString());
        return result;
    }
    TemporaryFile out(target);
    if (!out.isOpen()) {
        result.error = QStringLiteral("Não foi possível criar %1: %2").arg(out.path(), systemError());
        return result;
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QByteArray buffer;
    for (;;) {
        buffer = in.read(kChunk);
        if (buffer.isEmpty()) {
            if (in.error() != QFileDevice::NoError) {
                result.error = QStringLiteral("Não foi possível ler %1: %2").arg(source, in.errorString());
                return result;
            }
            break;
        }
        if (!out.write(buffer.constData(), buffer.size())) {
            result.error = QStringLiteral("Não foi possível gravar %1: %2").arg(target, systemError());
            return result;
        }
        hash.addData(buffer);
        result.bytes += buffer.size();
        if (progress)
            progress(result.bytes);
    }
    if (!out.syncAndClose()) {
        result.error = QStringLiteral("Não foi possível gravar %1: %2").arg(target, systemError());
        return result;
    }
    result.sha256 = QString::fromLatin1(hash.result().toHex());
    // What the disk gives back is what counts: a medium that drops a byte is caught here,
    // before the temporary takes the target's name.
    if (fileSha256(out.path()) != result.sha256) {
        result.error = QStringLiteral("A cópia de %1 em %2 não confere com o original.").arg(source, target);
        return result;
    }
    if (!renameSynced(out.path(), target, &result.error, directorySync))
        return result;
    out.keep();
    result.ok = true;
    return result;
}

bool writeFileSafely(const QString& target, const QByteArray& bytes, QString* error)
{
    TemporaryFile out(target);
    if (!out.isOpen() || !out.write(bytes.constData(), bytes.size()) || !out.syncAndClose()) {
        if (error)
            *error = QStringLiteral("Não foi possível gravar %1: %2").arg(target, systemError());
        return false;
    }
    if (!renameSynced(out.path(), target, error))
        return false;
    out.keep();
    return true;
}

} // namespace lumetra
