#pragma once
/// \file
/// The polar grid of one map type as CSV: one line per grid meridian (0..359), one value per
/// radial sample (0..300 image units from the centre), two decimals.
///
/// Two layouts:
/// - the script layout (`lumetra-cli grid` without --formato): 360 lines of 301 values, ","
///   between values, "." as decimal point, 0 where there is no value;
/// - the spreadsheet layout (the browser's export, `export csv`, `grid --formato`): a header
///   line naming the map type, its unit, the radial step in mm and the meridian direction, a
///   line of column titles (meridian, its angle, the radius of each sample in mm), then each
///   meridian's line starting with its index and angle; "no value" is an empty field (an
///   elevation of 0.00 is a value). Either "," between fields with "." decimals, or ";" with
///   "," decimals, which a spreadsheet set up for Brazil opens as numbers. Windows-1252 text.

#include "UBFuncoesMapas.h"

#include <QByteArray>
#include <QString>

namespace lumetra {

/// Which elevation slot an elevation map (type 3) writes.
enum class ElevationSlot { Diff, Bfs, Cornea };

struct GridCsvFormat
{
    bool spreadsheet = false; ///< header, titles, empty "no value"
    char separator = ',';     ///< ',' or ';'
    char decimal = '.';       ///< '.' or ','
    double mmPerUnit = 0;     ///< the radial step in mm (spreadsheet layout)

    static GridCsvFormat script() { return {}; }
    /// The spreadsheet layout; brazilian: ";" and "," decimals.
    static GridCsvFormat forSpreadsheet(double mmPerUnit, bool brazilian)
    {
        GridCsvFormat f;
        f.spreadsheet = true;
        f.separator = brazilian ? ';' : ',';
        f.decimal = brazilian ? ',' : '.';
        f.mmPerUnit = mmPerUnit;
        return f;
    }
};

/// The name and unit of a map type 0..6 ("Axial", "D"; "Elevação", "µm").
QString gridMapName(int mapType);
QString gridMapUnit(int mapType);

/// The grid of the computed map type (the last DefineTipoMapa of maps).
QByteArray gridCsv(const TBFuncoesMapas& maps, ElevationSlot slot = ElevationSlot::Diff,
                   const GridCsvFormat& format = GridCsvFormat::script());

/// Writes it atomically (temporary file renamed); false when it cannot be written.
bool writeGridCsv(const TBFuncoesMapas& maps, const QString& path, ElevationSlot slot = ElevationSlot::Diff,
                  const GridCsvFormat& format = GridCsvFormat::script());

} // namespace lumetra
