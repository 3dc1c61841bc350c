#include "ConnectionSettings.h"

#include "IniFile.h"
#include "TextCodec.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QSysInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumetra {

QString ConnectionSettings::workstationName() const
{
    // The column holds 63 characters.
    return (workstation.isEmpty() ? QSysInfo::machineHostName() : workstation).left(63);
}

QString connectionSettingsPath(const QString& directory)
{
    return QDir(directory).filePath(QStringLiteral("Conexao.ini"));
}

ConnectionSettings loadConnectionSettings(const QString& path, QString* warning, QString* error)
{
    ConnectionSettings settings;
    const QByteArray native = QFile::encodeName(path);
    struct stat st
    {
    };
    if (::stat(native.constData(), &st) != 0)
        return settings;
    if (st.st_mode & (S_IRWXG | S_IRWXO)) {
        // Passwords must not be readable by other users of the workstation.
        if (::chmod(native.constData(), S_IRUSR | S_IWUSR) == 0) {
            if (warning)
                *warning =
                    QStringLiteral("As permissões do arquivo de conexão %1 permitiam a leitura por outros "
                                   "usuários e foram restringidas ao proprietário.")
                        .arg(path);
        } else if (warning) {
            *warning =
                QStringLiteral("O arquivo de conexão %1 pode ser lido por outros usuários e suas permissões "
                               "não puderam ser corrigidas.")
                    .arg(path);
        }
    }
    // The one INI class of the system: the same line ends, blanks, comments and case rules as
    // the settings file.
    const IniFile ini(path);
    if (!ini.isReadable()) {
        if (error)
            *error = QStringLiteral("Não foi possível ler o arquivo de conexão %1.").arg(path);
        return settings;
    }
    const QString section = QStringLiteral("CONEXAO");
    settings.password1 = ini.readString(section, QStringLiteral("SENHA1"), settings.password1);
    settings.password2 = ini.readString(section, QStringLiteral("SENHA2"), settings.password2);
    const QString user = ini.readString(section, QStringLiteral("USUARIO"));
    if (!user.isEmpty())
        settings.userName = user;
    settings.serverName = ini.readString(section, QStringLiteral("SERVIDOR"), settings.serverName);
    settings.role = ini.readString(section, QStringLiteral("PAPEL")).trimmed();
    settings.sharedFolder = ini.readString(section, QStringLiteral("PASTACLINICA")).trimmed();
    settings.workstation = ini.readString(section, QStringLiteral("ESTACAO")).trimmed();
    settings.backupUser = ini.readString(section, QStringLiteral("USUARIOBACKUP")).trimmed();
    settings.backupPassword = ini.readString(section, QStringLiteral("SENHABACKUP"));
    return settings;
}

bool writeConnectionSettings(const QString& path, const ConnectionSettings& settings)
{
    const QByteArray native = QFile::encodeName(path);
    // O_EXCL: never replace a file a user has set up; 0600 from the first byte on.
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL, S_IRUSR | S_IWUSR);
    if (fd < 0)
        return false;
    const QByteArray text = joinLinesCrLf(
        {QStringLiteral("[CONEXAO]"), QStringLiteral("SENHA1=") + settings.password1,
         QStringLiteral("SENHA2=") + settings.password2, QStringLiteral("USUARIO=") + settings.userName,
         QStringLiteral("SERVIDOR=") + settings.serverName, QStringLiteral("PAPEL=") + settings.role,
         QStringLiteral("PASTACLINICA=") + settings.sharedFolder,
         QStringLiteral("ESTACAO=") + settings.workstation,
         QStringLiteral("USUARIOBACKUP=") + settings.backupUser,
         QStringLiteral("SENHABACKUP=") + settings.backupPassword});
    const bool ok = ::write(fd, text.constData(), size_t(text.size())) == text.size();
    ::close(fd);
    if (!ok)
        QFile::remove(path);
    return ok;
}

} // namespace lumetra
