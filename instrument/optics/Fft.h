#pragma once
/// \file
/// A small radix-2 fast Fourier transform, enough for the point-spread function.

#include <complex>
#include <vector>

namespace lumetra::optics {

/// In place, forward (e^{−2πi kn/N}) unless \p inverse (then unscaled e^{+...}); size a power of 2.
void fft(std::vector<std::complex<double>>& data, bool inverse = false);
/// Rows then columns of an n × n array stored row after row; n a power of 2.
void fft2(std::vector<std::complex<double>>& data, int n, bool inverse = false);

} // namespace lumetra::optics
