#include "BackupState.h"

#include "IniFile.h"

#include <QDir>
#include <QFileInfo>

namespace lumetra {

namespace {
const QString kSection = QStringLiteral("BACKUP");
const QString kDateTimeFormat = QStringLiteral("dd/MM/yyyy HH:mm:ss");
} // namespace

TBBackupState::TBBackupState(const QString& rootDir) : m_path(QDir(rootDir).filePath(fileName())) {}

bool TBBackupState::exists() const
{
    return QFileInfo(m_path).isFile();
}

QString TBBackupState::mediumType() const
{
    return IniFile(m_path).readString(kSection, QStringLiteral("TipoBkp")).trimmed().toUpper();
}

int TBBackupState::currentDisc() const
{
    return IniFile(m_path).readInteger(kSection, QStringLiteral("DiscoAtual"), 0);
}

QDateTime TBBackupState::lastBackup() const
{
    return lastBackupOf(m_path);
}

QDateTime TBBackupState::lastBackupOf(const QString& stateFile)
{
    const QString text = IniFile(stateFile).readString(kSection, QStringLiteral("UltBkp")).trimmed();
    return QDateTime::fromString(text, kDateTimeFormat);
}

bool TBBackupState::startDisc(int n)
{
    IniFile ini(m_path);
    return ini.writeInteger(kSection, QStringLiteral("DiscoAtual"), n) &&
           ini.writeInteger(kSection, QStringLiteral("ArquivoAtual"), 1) &&
           ini.writeInteger(kSection, QStringLiteral("NumArquivos"), 0) &&
           ini.writeInteger(kSection, QStringLiteral("NumArquivosLau"), 0) &&
           ini.writeInteger(kSection, QStringLiteral("NumExamDisco"), 0) &&
           ini.writeInteger(kSection, QStringLiteral("NumLauDisco"), 0);
}

bool TBBackupState::recordBackup(int exams, int reports, int files, const QDateTime& when)
{
    IniFile ini(m_path);
    auto add = [&](const char* key, int by) {
        const QString k = QString::fromLatin1(key);
        return ini.writeInteger(kSection, k, ini.readInteger(kSection, k, 0) + by);
    };
    const QString stamp = when.toString(kDateTimeFormat);
    bool ok = true;
    if (ini.readInteger(kSection, QStringLiteral("NumExamDisco"), 0) == 0 &&
        ini.readInteger(kSection, QStringLiteral("NumLauDisco"), 0) == 0)
        ok = ini.writeString(kSection, QStringLiteral("UltDsk"), stamp);
    ok = ok && add("NumExamDisco", exams) && add("NumLauDisco", reports) && add("NumExamGeral", exams) &&
         add("NumArquivos", files) && add("ArquivosGeral", files);
    return ok && ini.writeString(kSection, QStringLiteral("UltBkp"), stamp);
}

bool TBBackupState::reset()
{
    IniFile ini(m_path);
    const QString never = QStringLiteral("01/01/2007 00:00:00");
    bool ok = ini.writeInteger(kSection, QStringLiteral("DiscoAtual"), 1) &&
              ini.writeInteger(kSection, QStringLiteral("ArquivoAtual"), 0);
    for (const char* key :
         {"NumArquivos", "NumArquivosLau", "NumExamDisco", "NumLauDisco", "ArquivosGeral", "NumExamGeral"})
        ok = ok && ini.writeInteger(kSection, QString::fromLatin1(key), 0);
    ok = ok && ini.writeString(kSection, QStringLiteral("UltDsk"), never) &&
         ini.writeString(kSection, QStringLiteral("UltBkp"), never);
    return ok && ini.writeInteger(kSection, QStringLiteral("BackupZerado"),
                                  ini.readInteger(kSection, QStringLiteral("BackupZerado"), 0) + 1);
}

} // namespace lumetra
