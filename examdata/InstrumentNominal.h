#pragma once
/// \file
/// The reference instrument's own numbers, where a setting is missing or unusable: the central
/// camera's nominal scale at the cornea (CorrectionFactor, mm per image unit) and its working
/// distance (Z0, mm). Shared by the simulated instrument, its modules and the map modules.

#include <cmath>

namespace lumetra {

constexpr double kNominalCorrectionFactor_mm = 0.02;
constexpr double kNominalWorkingDistance_mm = 60.0;

/// The setting when it is a usable scale, otherwise the nominal one.
inline double correctionFactorOr(double setting_mm)
{
    return setting_mm > 0.0 && std::isfinite(setting_mm) ? setting_mm : kNominalCorrectionFactor_mm;
}

} // namespace lumetra
