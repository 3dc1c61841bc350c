#pragma once
/// \file
/// How the "Banco de Dados" tab writes its numbers.

#include <QString>

#include <optional>

namespace lumetra {

/// A count or code with at least four digits: 7 → "0007", 12345 → "12345", -3 → "-0003".
QString statusNumber(qint64 value);

/// The size in mebibytes with three decimals and " MBytes" ("1.500 MBytes"); "0000 MBytes" for a
/// database file that is missing; "—" when the size is unknown (a server that does not say).
QString databaseSizeText(std::optional<qint64> bytes, bool missingFile);

/// "Reinicialização do backup " + count + " vez(es)".
QString backupResetLine(int count);

} // namespace lumetra
