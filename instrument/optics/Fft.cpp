/*
 * Runs an iterative radix-2 transform in place on strided data, so fft2 reuses one routine for
 * rows (stride 1) and columns (stride N) without copying. Neither entry point scales its output: a
 * forward pass followed by an inverse one gives the input times the number of samples.
 */
#include "Fft.h"

#include <cmath>
#include <utility>

namespace lumetra::optics {

namespace {

void transform(std::complex<double>* a, std::size_t n, std::size_t stride, bool inverse)
{
    // Bit-reversal permutation, then the butterflies of growing length.
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        // j is i with its bits reversed, counted up by a carry running from the top bit down: for
        // n = 8 it goes 4, 2, 6, 1, 5, 3, 7.
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(a[i * stride], a[j * stride]);
    }
    for (std::size_t len = 2; len <= n; len <<= 1) {
        const double angle = 2.0 * M_PI / double(len) * (inverse ? 1.0 : -1.0);
        const std::complex<double> wl(std::cos(angle), std::sin(angle));
        for (std::size_t i = 0; i < n; i += len) {
            std::complex<double> w(1.0, 0.0);
            for (std::size_t k = 0; k < len / 2; ++k) {
                const std::complex<double> u = a[(i + k) * stride];
                const std::complex<double> v = a[(i + k + len / 2) * stride] * w;
                a[(i + k) * stride] = u + v;
                a[(i + k + len / 2) * stride] = u - v;
                w *= wl;
            }
        }
    }
}

} // namespace

void fft(std::vector<std::complex<double>>& data, bool inverse)
{
    transform(data.data(), data.size(), 1, inverse);
}

void fft2(std::vector<std::complex<double>>& data, int n, bool inverse)
{
    const std::size_t N = std::size_t(n);
    for (std::size_t r = 0; r < N; ++r)
        transform(data.data() + r * N, N, 1, inverse);
    for (std::size_t c = 0; c < N; ++c)
        transform(data.data() + c, N, N, inverse);
}

} // namespace lumetra::optics
