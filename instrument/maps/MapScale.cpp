#include "MapScale.h"

#include <cmath>

namespace lumetra::maps {

ScaleChoice scaleChoiceFromSettings(const TInfosVK* info, mapdraw::Quantity quantity)
{
    ScaleChoice c;
    if (info && info->AutoMapIncrement && quantity == mapdraw::Quantity::Power_D &&
        std::isfinite(info->MapIncrement) && info->MapIncrement > 0.0 && info->MapIncrement <= 10.0)
        c.step = info->MapIncrement;
    return c;
}

mapdraw::ColourScale makeScale(const ScaleChoice& choice, mapdraw::Quantity quantity, const mapdraw::PolarGrid& grid)
{
    if (choice.absolute)
        return mapdraw::ColourScale::absolute(quantity);
    const mapdraw::ValueRange r = grid.trimmedRange(0.005);
    if (r.empty)
        return mapdraw::ColourScale::absolute(quantity);
    return mapdraw::ColourScale::normalised(quantity, r.min, r.max, choice.step);
}

} // namespace lumetra::maps
