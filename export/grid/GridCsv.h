#pragma once
/// \file
/// The polar grid of one map type as CSV: 360 lines (grid meridians 0..359), 301 values each
/// (samples 0..300 image units from the centre), two decimals, "." as decimal point, 0 where
/// there is no value. The layout `lumetra-cli grid` and the browser's CSV export write.

#include "UBFuncoesMapas.h"

#include <QByteArray>
#include <QString>

namespace lumetra {

/// Which elevation slot an elevation map (type 3) writes.
enum class ElevationSlot { Diff, Bfs, Cornea };

/// The grid of the computed map type (the last DefineTipoMapa of maps).
QByteArray gridCsv(const TBFuncoesMapas& maps, ElevationSlot slot = ElevationSlot::Diff);

/// Writes it atomically (temporary file renamed); false when it cannot be written.
bool writeGridCsv(const TBFuncoesMapas& maps, const QString& path, ElevationSlot slot = ElevationSlot::Diff);

} // namespace lumetra
