#include "ClinicBackupLock.h"

#include <QDir>
#include <QFile>
#include <QSysInfo>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace lumetra {

namespace {

struct Holder
{
    QString workstation, host;
    qint64 pid = 0;
    QDateTime since;
};

Holder readHolder(const QString& path)
{
    Holder h;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return h;
    for (const QByteArray& raw : f.read(4096).split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        const QString key = line.section(u'=', 0, 0), value = line.section(u'=', 1);
        if (key == QLatin1String("ESTACAO"))
            h.workstation = value;
        else if (key == QLatin1String("MAQUINA"))
            h.host = value;
        else if (key == QLatin1String("PROCESSO"))
            h.pid = value.toLongLong();
        else if (key == QLatin1String("INICIO"))
            h.since = QDateTime::fromString(value, Qt::ISODate);
    }
    return h;
}

bool processEnded(qint64 pid)
{
    return pid <= 0 || (::kill(pid_t(pid), 0) != 0 && errno == ESRCH);
}

} // namespace

ClinicBackupLock::~ClinicBackupLock()
{
    release();
}

bool ClinicBackupLock::acquire(const QString& folder, const QString& workstation)
{
    release();
    const QString path = QDir(folder).filePath(fileName());
    const QString host = QSysInfo::machineHostName();
    const QByteArray content = QStringLiteral("ESTACAO=%1\nMAQUINA=%2\nPROCESSO=%3\nINICIO=%4\n")
                                   .arg(workstation, host)
                                   .arg(qint64(::getpid()))
                                   .arg(QDateTime::currentDateTime().toString(Qt::ISODate))
                                   .toUtf8();
    const QByteArray native = QFile::encodeName(path);
    for (int attempt = 0; attempt < 2; ++attempt) {
        // O_EXCL: of two workstations creating it at once, one wins (also on a network share
        // whose server honours exclusive creation, as NFSv3+ and SMB do).
        const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL, 0664);
        if (fd >= 0) {
            const bool ok = ::write(fd, content.constData(), size_t(content.size())) == content.size() &&
                            ::fsync(fd) == 0;
            ::close(fd);
            if (!ok) {
                QFile::remove(path);
                m_refusal = QStringLiteral("Não foi possível gravar %1. O backup não foi feito.")
                                .arg(QDir::toNativeSeparators(path));
                return false;
            }
            m_path = path;
            m_content = content;
            return true;
        }
        if (errno != EEXIST) {
            m_refusal =
                QStringLiteral("Não foi possível criar %1 na pasta da clínica. O backup não foi feito.")
                    .arg(QDir::toNativeSeparators(path));
            return false;
        }
        const Holder h = readHolder(path);
        // Ours from a process that has ended (a backup that was killed): taken over once.
        if (attempt == 0 && h.host == host && h.workstation == workstation && processEnded(h.pid)) {
            QFile::remove(path);
            continue;
        }
        m_refusal = QStringLiteral(
                        "A estação %1 está fazendo o backup da clínica desde %2. Aguarde que ele termine e "
                        "tente novamente.\n\nSe nenhuma estação está fazendo backup (uma estação desligada "
                        "no meio de um backup), apague o arquivo %3.")
                        .arg(h.workstation.isEmpty() ? QStringLiteral("(desconhecida)") : h.workstation,
                             h.since.isValid() ? h.since.toString(QStringLiteral("dd/MM/yyyy HH:mm"))
                                               : QStringLiteral("(hora desconhecida)"),
                             QDir::toNativeSeparators(path));
        return false;
    }
    m_refusal =
        QStringLiteral("Não foi possível obter o arquivo de backup %1.").arg(QDir::toNativeSeparators(path));
    return false;
}

void ClinicBackupLock::release()
{
    if (m_path.isEmpty())
        return;
    // Only our own file: a technician may have removed it and another backup taken its place.
    QFile f(m_path);
    if (f.open(QIODevice::ReadOnly) && f.read(m_content.size() + 1) == m_content) {
        f.close();
        QFile::remove(m_path);
    }
    m_path.clear();
    m_content.clear();
}

} // namespace lumetra
