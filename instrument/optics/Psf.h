#pragma once
/// \file
/// The point-spread function of a wavefront given by its Zernike terms: the squared modulus of
/// the Fourier transform of the pupil function exp(2πi W / λ), uniform over a circular pupil.

#include <functional>
#include <vector>

namespace lumetra::optics {

struct PointSpread
{
    int size = 0;                 ///< size × size samples, the centre at size / 2
    std::vector<float> intensity; ///< relative to the peak of the aberration-free pupil
    double arcminPerSample = 0;   ///< visual angle of one sample
    double strehl = 0;            ///< peak intensity relative to the aberration-free peak
};

/// \p c: µm (OSA/ANSI); \p include picks the terms (all when empty). Transform of n × n with the
/// pupil \p pupilSamples samples across; the central \p crop × \p crop samples are returned.
PointSpread pointSpread(const std::vector<double>& c, double pupilDiameter_mm,
                        const std::function<bool(int)>& include = {}, double wavelength_um = 0.555,
                        int n = 256, int pupilSamples = 64, int crop = 128);

} // namespace lumetra::optics
