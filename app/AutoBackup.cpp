/*
 * Decides whether a backup is due and runs it if so. checkAutomaticBackup loads the window's state
 * before it reads the window's texts. The helpers above it then compare the date or the count
 * taken from those texts with the rule.
 */
#include "AutoBackup.h"

#include "ConvertError.h"
#include "MessageService.h"

namespace lumetra {

QDate lastBackupDate(const QStringList& details)
{
    // With fewer than six lines the text stays empty, fails the date parse and ends in
    // EConvertError.
    const QString line = details.size() >= 6 ? details[5] : QString();
    QString text = line.mid(25, 10);
    text.replace(u'\\', u'/');
    const QDate date = QDate::fromString(text, QStringLiteral("dd/MM/yyyy"));
    if (!date.isValid())
        throw EConvertError(QStringLiteral("'%1' não é uma data válida").arg(text));
    return date;
}

int elapsedDays(QDate lastBackup, QDate today)
{
    return int(lastBackup.daysTo(today));
}

int elapsedMonths(QDate lastBackup, QDate today)
{
    // Days are ignored: December 2023 to January 2024 gives 24289 - 24288 = 1, even from the 31st
    // to the 1st.
    return (today.year() * 12 + today.month()) - (lastBackup.year() * 12 + lastBackup.month());
}

bool elapsedTimeDue(const AutoBackupRule& rule, QDate lastBackup, QDate today)
{
    switch (rule.intervalUnit) {
    case 0:
        return elapsedDays(lastBackup, today) >= rule.interval;
    case 1:
        return elapsedMonths(lastBackup, today) >= rule.interval;
    default:
        return false;
    }
}

bool pendingCountDue(const AutoBackupRule& rule, int pendingCount)
{
    return pendingCount >= rule.pendingLimit;
}

void checkAutomaticBackup(const AutoBackupRule& rule, QDate today,
                          const std::function<std::unique_ptr<BackupWindowPort>()>& openWindow)
{
    if (rule.mode <= 0)
        return;
    std::unique_ptr<BackupWindowPort> window = openWindow ? openWindow() : nullptr;
    if (!window) {
        showMessage(QStringLiteral("O backup automático ainda não está disponível nesta versão."),
                    QStringLiteral("Backup"), MsgButtons::Ok, MsgIcon::Information);
        return;
    }
    // Declared after the window, so it is destroyed first and closes a live window, also when a
    // conversion below throws.
    struct CloseOnExit
    {
        BackupWindowPort& w;
        ~CloseOnExit() { w.close(); }
    } closer{*window};

    window->loadBackupState();
    bool due = false;
    if (rule.mode == 1)
        due = elapsedTimeDue(rule, lastBackupDate(window->detailsLines()), today);
    else if (rule.mode == 2)
        due = pendingCountDue(rule, strToInt(window->pendingCountText()));
    if (due)
        window->runBackup();
}

} // namespace lumetra
