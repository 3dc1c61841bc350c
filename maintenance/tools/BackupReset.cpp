#include "BackupReset.h"

#include "FbClient.h"
#include "IniFile.h"
#include "UDExames.h"
#include "UDLaudos.h"
#include "UfrmDataModule.h"
#include "UnitOfWork.h"
#include "backup/BackupState.h"

#include <QFile>
#include <QSaveFile>

#include <optional>

namespace lumetra {

namespace {

/// The state file's bytes before the reset, to put back when the reset cannot finish.
class FileSnapshot
{
public:
    explicit FileSnapshot(const QString& path) : m_path(path)
    {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly))
            m_bytes = f.readAll();
    }
    void restore() const
    {
        if (!m_bytes) {
            QFile::remove(m_path);
            return;
        }
        QSaveFile f(m_path);
        if (f.open(QIODevice::WriteOnly)) {
            f.write(*m_bytes);
            f.commit();
        }
    }

private:
    QString m_path;
    std::optional<QByteArray> m_bytes;
};

} // namespace

int backupResetCount(const QString& stateFile)
{
    return IniFile(stateFile).readInteger(QStringLiteral("BACKUP"), QStringLiteral("BackupZerado"), 0);
}

BackupResetOutcome resetBackupMarks(TDMPrincipal& dm, const QString& rootDir)
{
    using Result = BackupResetOutcome::Result;
    TBBackupState state(rootDir);
    const FileSnapshot before(state.path());
    try {
        UnitOfWork unit(dm);
        if (!TDExames(dm).ZeraBackupExames() || !TDLaudos(dm).ZeraBackupLaudos())
            return {Result::DatabaseFailed, backupResetCount(state.path())};
        // The file first: a file that cannot be written rolls the marks back with the unit.
        if (!state.reset()) {
            before.restore();
            return {Result::FileFailed, backupResetCount(state.path())};
        }
        try {
            unit.commit();
        } catch (...) {
            before.restore();
            throw;
        }
    } catch (const fb::DbError&) {
        return {Result::DatabaseFailed, backupResetCount(state.path())};
    }
    return {Result::Done, backupResetCount(state.path())};
}

} // namespace lumetra
