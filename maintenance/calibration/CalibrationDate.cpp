/*
 * Turns the stored calibration text into a date, a caption and a reminder. Text that cannot be
 * parsed counts as no calibration: the caption says so, and no reminder is given.
 */
#include "calibration/CalibrationDate.h"

#include "DisplayFormat.h"

namespace lumetra {

QString formatCalibrationDate(const QDateTime& when)
{
    const QString day = display::date(when.date());
    // Midnight stands for "no time given", so a text with only a date is shown again without a
    // time.
    return when.time() == QTime(0, 0) ? day : day + u' ' + display::time(when.time());
}

std::optional<QDateTime> parseCalibrationDate(const QString& text)
{
    const QString t = text.trimmed();
    const qsizetype blank = t.indexOf(u' ');
    bool ok = false;
    // The first blank separates date and time; a bad time rejects the whole text.
    const QDate day = display::parseDate(blank < 0 ? t : t.left(blank), &ok);
    if (!ok)
        return std::nullopt;
    QTime time(0, 0);
    if (blank >= 0) {
        time = display::parseTime(t.mid(blank + 1), &ok);
        if (!ok)
            return std::nullopt;
    }
    return QDateTime(day, time);
}

QString lastCalibrationCaption(const QString& storedText)
{
    const std::optional<QDateTime> when = parseCalibrationDate(storedText);
    return when ? formatCalibrationDate(*when) : QStringLiteral("nunca calibrado");
}

int calibrationReminderDays(const QString& settingText)
{
    bool ok = false;
    const int days = settingText.trimmed().toInt(&ok);
    // Only text that is not an integer gets the default; "0" is kept and turns the reminder off.
    return ok ? days : kDefaultCalibrationDays;
}

QString calibrationReminder(const QString& storedText, int maxDays, const QDate& today)
{
    if (maxDays <= 0)
        return {};
    const std::optional<QDateTime> when = parseCalibrationDate(storedText);
    if (!when)
        return {};
    const qint64 age = when->date().daysTo(today);
    // With maxDays 30, day 30 is still silent and day 31 reminds. A future date gives a negative
    // age and no reminder.
    if (age <= maxDays)
        return {};
    return QStringLiteral("A última calibração do aparelho foi feita em %1, há %2 dias.\r\n"
                          "Recomenda-se calibrar o aparelho a cada %3 dias (botão \"Calibração\").")
        .arg(display::date(when->date()))
        .arg(age)
        .arg(maxDays);
}

} // namespace lumetra
