#pragma once
/// \file
/// The backup window as the start-up's automatic check sees it (BackupWindowPort).

#include "AutoBackup.h"

#include <memory>

namespace lumetra {

class TDMPrincipal;
class TfrmBackup;

class BackupWindowAdapter : public BackupWindowPort
{
public:
    BackupWindowAdapter(TDMPrincipal& dm, const QString& programDir, QWidget* parent = nullptr);
    ~BackupWindowAdapter() override;

    void loadBackupState() override;
    QStringList detailsLines() const override;
    QString pendingCountText() const override;
    void runBackup() override;
    void close() override;

    TfrmBackup& window() { return *m_window; }

private:
    std::unique_ptr<TfrmBackup> m_window;
};

} // namespace lumetra
