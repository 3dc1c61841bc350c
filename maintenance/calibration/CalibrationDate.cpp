#include "calibration/CalibrationDate.h"

namespace lumetra {

namespace {
const QString kDateFormat = QStringLiteral("dd/MM/yyyy");
const QString kDateTimeFormat = QStringLiteral("dd/MM/yyyy HH:mm:ss");
} // namespace

QString formatCalibrationDate(const QDateTime& when)
{
    return when.time() == QTime(0, 0) ? when.date().toString(kDateFormat) : when.toString(kDateTimeFormat);
}

std::optional<QDateTime> parseCalibrationDate(const QString& text)
{
    const QString t = text.trimmed();
    QDateTime when = QDateTime::fromString(t, kDateTimeFormat);
    if (!when.isValid()) {
        const QDate day = QDate::fromString(t, kDateFormat);
        if (!day.isValid())
            return std::nullopt;
        when = QDateTime(day, QTime(0, 0));
    }
    return when;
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
    if (age <= maxDays)
        return {};
    return QStringLiteral("A última calibração do aparelho foi feita em %1, há %2 dias.\r\n"
                          "Recomenda-se calibrar o aparelho a cada %3 dias (botão \"Calibração\").")
        .arg(when->date().toString(QStringLiteral("dd/MM/yyyy")))
        .arg(age)
        .arg(maxDays);
}

} // namespace lumetra
