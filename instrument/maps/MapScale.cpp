#include "MapScale.h"

#include <algorithm>
#include <cmath>

namespace lumetra::maps {

ScaleChoice scaleChoiceFromSettings(const TInfosVK* info, mapdraw::Quantity quantity)
{
    ScaleChoice c;
    if (info && info->AutoMapIncrement && quantity == mapdraw::Quantity::Power_D &&
        std::isfinite(info->MapIncrement) && info->MapIncrement > 0.0 && info->MapIncrement <= 10.0)
        c.step = info->MapIncrement;
    c.shiftedElevation = info && quantity == mapdraw::Quantity::Elevation_um && info->ShiftedElevation != 0;
    return c;
}

mapdraw::ColourScale makeScale(const ScaleChoice& choice, mapdraw::Quantity quantity,
                               const mapdraw::PolarGrid& grid)
{
    using mapdraw::ColourScale;
    if (quantity == mapdraw::Quantity::Elevation_um && !choice.shiftedElevation) {
        constexpr double kAbsoluteStep_um = 10.0, kAbsoluteSpan_um = 60.0, kMinimumSpan_um = 10.0;
        if (choice.absolute)
            return ColourScale::centred(quantity, 0.0, {kAbsoluteStep_um}, kAbsoluteSpan_um);
        const mapdraw::ValueRange r = grid.trimmedRange(0.005);
        const double m = r.empty ? 0.0 : std::max(std::abs(r.min), std::abs(r.max));
        return ColourScale::centred(quantity, m, {2.0, 5.0, 10.0, 20.0}, kMinimumSpan_um);
    }
    if (choice.absolute)
        return mapdraw::ColourScale::absolute(quantity);
    const mapdraw::ValueRange r = grid.trimmedRange(0.005);
    if (r.empty)
        return mapdraw::ColourScale::absolute(quantity);
    return mapdraw::ColourScale::normalised(quantity, r.min, r.max, choice.step);
}

} // namespace lumetra::maps
