/*
 * Turns Zernike coefficients into a picture of a point source: the terms are summed at each pupil
 * sample, made a unit phasor, transformed by fft2, and squared. The result is then normalised,
 * cropped and recentred.
 */
#include "Psf.h"

#include "Fft.h"
#include "Zernike.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace lumetra::optics {

PointSpread pointSpread(const std::vector<double>& c, double pupilDiameter_mm,
                        const std::function<bool(int)>& include, double wavelength_um, int n,
                        int pupilSamples, int crop)
{
    PointSpread out;
    const std::size_t N = std::size_t(n);
    std::vector<std::complex<double>> field(N * N);
    const double half = pupilSamples / 2.0;
    double inside = 0;
    for (int row = 0; row < pupilSamples; ++row)
        for (int col = 0; col < pupilSamples; ++col) {
            const double x = (col + 0.5 - half) / half, y = (half - row - 0.5) / half;
            const double rho = std::hypot(x, y);
            if (rho > 1.0)
                continue;
            const double w = zernikeSum(c, rho, std::atan2(y, x), include);
            const double phase = 2.0 * M_PI * w / wavelength_um;
            // The pupil sits at the array's corner so that the transform's zero frequency does.
            const std::size_t r = std::size_t((row - pupilSamples / 2 + n) % n);
            const std::size_t k = std::size_t((col - pupilSamples / 2 + n) % n);
            field[r * N + k] = std::polar(1.0, phase);
            inside += 1.0;
        }
    fft2(field, n);
    // Without aberration the zero frequency sums to the count of pupil samples, so its squared
    // modulus is that count squared.
    const double peak = inside * inside;
    out.size = std::min(crop, n);
    out.intensity.resize(std::size_t(out.size) * std::size_t(out.size));
    float best = 0;
    for (int row = 0; row < out.size; ++row)
        for (int col = 0; col < out.size; ++col) {
            // Row 0 of the picture is the superior field: frequencies run upwards.
            const int fy = out.size / 2 - row, fx = col - out.size / 2;
            // Negative frequencies are stored wrapped: with n = 256, fx = -64 reads column 192.
            const std::size_t r = std::size_t((-fy + n) % n), k = std::size_t((fx + n) % n);
            const float v = float(std::norm(field[r * N + k]) / peak);
            out.intensity[std::size_t(row) * std::size_t(out.size) + std::size_t(col)] = v;
            best = std::max(best, v);
        }
    // This is the highest sample of the crop, not the central one, so tilt that merely moves the
    // peak within the picture hardly lowers it.
    out.strehl = best;
    const double dx_mm = pupilDiameter_mm / pupilSamples;
    // One frequency step is λ / (n dx) radians: a 6 mm pupil with the defaults gives 0.000555 /
    // 24, about 0.08 arcmin.
    out.arcminPerSample = (wavelength_um * 1e-3) / (n * dx_mm) * 180.0 / M_PI * 60.0;
    return out;
}

} // namespace lumetra::optics
