/*
 * Passes the calls of the automatic backup check on to a TfrmBackup window that the adapter
 * creates and owns.
 */
#include "BackupWindowAdapter.h"

#include "backup/UfrmBackup.h"

namespace lumetra {

BackupWindowAdapter::BackupWindowAdapter(TDMPrincipal& dm, const QString& programDir, QWidget* parent)
    : m_window(std::make_unique<TfrmBackup>(dm, currentBackupPaths(programDir), parent))
{
}

// Defined here because deleting the window needs the full TfrmBackup type, which the header only
// declares.
BackupWindowAdapter::~BackupWindowAdapter() = default;

void BackupWindowAdapter::loadBackupState()
{
    m_window->AtualizaResumo();
}

QStringList BackupWindowAdapter::detailsLines() const
{
    return m_window->detailsLines();
}

QString BackupWindowAdapter::pendingCountText() const
{
    return m_window->pendingCountText();
}

void BackupWindowAdapter::runBackup()
{
    m_window->BackupAutomatico();
}

void BackupWindowAdapter::close()
{
    m_window->close();
}

} // namespace lumetra
