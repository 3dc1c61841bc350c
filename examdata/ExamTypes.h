#pragma once
/// \file
/// The arrays of one exam as they live in memory. Meridians are 0..359 here (1..360 in files);
/// ring positions 0..32, 0 the centre, whatever the ring count of the device.

#include <array>
#include <cstdint>

namespace lumetra {

constexpr int kMeridians = 360;
constexpr int kRingColumns = 33; ///< ring positions 0..32
constexpr int kMaxRingLimit = kRingColumns - 1;
constexpr int kGridSamples = 301; ///< radial grid samples 0..300 image units

/// Meridian matrix: [meridian][ring position], row-major, 64-bit floats. `MatrizD` holds power
/// in dioptres, `MatrizM` ring positions in image units.
using TMatrizAngAnel = std::array<std::array<double, kRingColumns>, kMeridians>;
/// `AneisPorMeridiano`: the highest ring position with data on each meridian (0..32).
using TMatrizAng = std::array<int32_t, kMeridians>;
/// `Auxiliares`: four integers returned by ring detection, kept and handed back unchanged.
using TAuxiliares = std::array<int32_t, 4>;

/// Radius of curvature in mm = kKeratometric / power in D (keratometric index 1.3375).
constexpr double kKeratometric = 337.5;

} // namespace lumetra
