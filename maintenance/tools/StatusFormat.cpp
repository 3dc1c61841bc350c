#include "StatusFormat.h"

namespace lumetra {

QString statusNumber(qint64 value)
{
    const QString digits = QStringLiteral("%1").arg(value < 0 ? -value : value, 4, 10, QLatin1Char('0'));
    return value < 0 ? QLatin1Char('-') + digits : digits;
}

QString databaseSizeText(std::optional<qint64> bytes, bool missingFile)
{
    if (missingFile)
        return QStringLiteral("0000 MBytes");
    if (!bytes)
        return QStringLiteral("—");
    // QString::number writes the C locale's "." whatever the workstation's locale.
    return QString::number(double(*bytes) / (1024.0 * 1024.0), 'f', 3) + QStringLiteral(" MBytes");
}

QString backupResetLine(int count)
{
    return QStringLiteral("Reinicialização do backup %1 vez(es)").arg(count);
}

} // namespace lumetra
