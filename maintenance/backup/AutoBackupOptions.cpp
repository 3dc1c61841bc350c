/*
 * Moves the automatic-backup settings between the DeviceInfo record and the settings file. Loading
 * forces each value into its permitted range. Storing writes the values as they stand, the file
 * first, and touches the record once the four writes have succeeded.
 */
#include "AutoBackupOptions.h"

#include "UBIniSettings.h"

#include <QString>

namespace lumetra {

AutoBackupOptions AutoBackupOptions::fromDeviceInfo(const TInfosVK& info)
{
    AutoBackupOptions o;
    o.mode =
        (info.BackupMode == ByPeriod || info.BackupMode == ByExamCount) ? int(info.BackupMode) : int(Never);
    // qBound clamps at both ends: a published interval of 0 becomes 1 and 45 becomes 30.
    o.interval = qBound(1, int(info.BackupInterval), 30);
    o.intervalUnit = info.BackupIntervalUnit == 1 ? 1 : 0;
    o.pendingLimit = qBound(1, int(info.BackupPendingLimit), 10000);
    return o;
}

bool AutoBackupOptions::store(TBIniSettings& settings, TInfosVK& info) const
{
    const QString section = QStringLiteral("BACKUP");
    const QString str = QStringLiteral("Str");
    const bool ok =
        settings.WriteValue(str, section, QStringLiteral("AUTO"), QString::number(mode)) &&
        settings.WriteValue(str, section, QStringLiteral("AUTO_OP1_1"), QString::number(interval)) &&
        settings.WriteValue(str, section, QStringLiteral("AUTO_OP1_2"), QString::number(intervalUnit)) &&
        settings.WriteValue(str, section, QStringLiteral("AUTO_OP2"), QString::number(pendingLimit));
    if (!ok)
        return false;
    info.BackupMode = mode;
    info.BackupInterval = interval;
    info.BackupIntervalUnit = intervalUnit;
    info.BackupPendingLimit = pendingLimit;
    return true;
}

} // namespace lumetra
