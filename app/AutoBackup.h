#pragma once
/// \file
/// The automatic backup check at the end of start-up: whether the backup rule of the settings
/// asks for a backup now, and running it through the backup window.

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace lumetra {

/// The backup window as the check uses it. The window is a later part of the system; the
/// check reaches it only through this interface, so tests can stand in for it.
class BackupWindowPort
{
public:
    virtual ~BackupWindowPort() = default;
    /// Loads the backup state (the summary written by the backup module and the counts).
    virtual void loadBackupState() = 0;
    /// The summary lines; the sixth carries the last backup date in characters 26 to 35.
    virtual QStringList detailsLines() const = 0;
    /// The text of the pending-count label.
    virtual QString pendingCountText() const = 0;
    virtual void runBackup() = 0;
    virtual void close() = 0;
};

/// BACKUP/AUTO, AUTO_OP1_1, AUTO_OP1_2 and AUTO_OP2 as published in DeviceInfo.
struct AutoBackupRule
{
    int mode = 0;         ///< 0 off, 1 by elapsed time, 2 by pending exams
    int interval = 0;     ///< elapsed-time threshold
    int intervalUnit = 0; ///< 0 days, 1 months
    int pendingLimit = 0; ///< pending-exam threshold
};

/// The last backup date from the summary: the 10 characters from the 26th of the sixth line,
/// "\" read as "/", as "dd/MM/yyyy". Throws EConvertError when they are not such a date.
QDate lastBackupDate(const QStringList& details);

/// Whole days from the last backup to today.
int elapsedDays(QDate lastBackup, QDate today);
/// Calendar months from the last backup's month to today's (December to January is 1).
int elapsedMonths(QDate lastBackup, QDate today);

/// Mode 1: whether the elapsed time reaches the interval; any unit other than 0 or 1 never does.
bool elapsedTimeDue(const AutoBackupRule& rule, QDate lastBackup, QDate today);
/// Mode 2: whether the pending count reaches the limit.
bool pendingCountDue(const AutoBackupRule& rule, int pendingCount);

/// Runs the check with a backup window made by openWindow (nullptr when there is no backup
/// window in this version: the check then says so and does nothing). Does nothing in mode 0 or
/// a mode other than 1 and 2; the window is closed afterwards in every case. Throws
/// EConvertError when the date or the pending count cannot be read.
void checkAutomaticBackup(const AutoBackupRule& rule, QDate today,
                          const std::function<std::unique_ptr<BackupWindowPort>()>& openWindow);

} // namespace lumetra
