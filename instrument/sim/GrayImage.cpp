#include "GrayImage.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace lumetra::sim {

float GrayImage::sample(double x, double y) const
{
    x = std::clamp(x, 0.0, double(width - 1));
    y = std::clamp(y, 0.0, double(height - 1));
    const int x0 = std::min(int(x), width - 2);
    const int y0 = std::min(int(y), height - 2);
    const double fx = x - x0;
    const double fy = y - y0;
    const float* row0 = &pixels[size_t(y0) * size_t(width) + size_t(x0)];
    const float* row1 = row0 + width;
    const double top = row0[0] + fx * (row0[1] - row0[0]);
    const double bottom = row1[0] + fx * (row1[1] - row1[0]);
    return float(top + fy * (bottom - top));
}

float GrayImage::sampleCubic(double x, double y) const
{
    const int x0 = int(std::floor(x));
    const int y0 = int(std::floor(y));
    const double fx = x - x0;
    const double fy = y - y0;
    auto weights = [](double t, double w[4]) {
        const double t2 = t * t, t3 = t2 * t;
        w[0] = -0.5 * t3 + t2 - 0.5 * t;
        w[1] = 1.5 * t3 - 2.5 * t2 + 1.0;
        w[2] = -1.5 * t3 + 2.0 * t2 + 0.5 * t;
        w[3] = 0.5 * t3 - 0.5 * t2;
    };
    double wx[4], wy[4];
    weights(fx, wx);
    weights(fy, wy);
    double acc = 0.0;
    if (x0 >= 1 && y0 >= 1 && x0 + 2 < width && y0 + 2 < height) {
        // All 16 taps inside: no clamping (the ring detector samples millions of these).
        const float* row = &pixels[size_t(y0 - 1) * size_t(width) + size_t(x0 - 1)];
        for (int j = 0; j < 4; ++j, row += width)
            acc += wy[j] * (wx[0] * row[0] + wx[1] * row[1] + wx[2] * row[2] + wx[3] * row[3]);
        return float(acc);
    }
    for (int j = 0; j < 4; ++j) {
        const int yy = std::clamp(y0 - 1 + j, 0, height - 1);
        const float* row = &pixels[size_t(yy) * size_t(width)];
        double r = 0.0;
        for (int i = 0; i < 4; ++i)
            r += wx[i] * row[std::clamp(x0 - 1 + i, 0, width - 1)];
        acc += wy[j] * r;
    }
    return float(acc);
}

std::vector<double> gaussianKernel(double sigma_px)
{
    const int radius = std::max(1, int(std::ceil(3.5 * sigma_px)));
    std::vector<double> kernel(size_t(2 * radius + 1));
    double sum = 0.0;
    for (int k = -radius; k <= radius; ++k) {
        kernel[size_t(k + radius)] = std::exp(-0.5 * k * k / (sigma_px * sigma_px));
        sum += kernel[size_t(k + radius)];
    }
    for (double& k : kernel)
        k /= sum;
    return kernel;
}

void gaussianBlur(GrayImage& image, double sigma_px)
{
    if (sigma_px <= 0.0 || image.empty())
        return;
    const std::vector<double> kernel = gaussianKernel(sigma_px);
    const int radius = int(kernel.size() / 2);

    const int w = image.width;
    const int h = image.height;
    std::vector<float> tmp(image.pixels.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double acc = 0.0;
            for (int k = -radius; k <= radius; ++k)
                acc += kernel[size_t(k + radius)] * image.at(std::clamp(x + k, 0, w - 1), y);
            tmp[size_t(y) * size_t(w) + size_t(x)] = float(acc);
        }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double acc = 0.0;
            for (int k = -radius; k <= radius; ++k)
                acc += kernel[size_t(k + radius)] *
                       tmp[size_t(std::clamp(y + k, 0, h - 1)) * size_t(w) + size_t(x)];
            image.at(x, y) = float(acc);
        }
}

void addSaltAndPepper(GrayImage& image, double share, uint32_t seed)
{
    if (share <= 0.0)
        return;
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    for (float& v : image.pixels) {
        const double r = u(rng);
        v = r < share / 2 ? 0.0f : r < share ? 255.0f : v;
    }
}

} // namespace lumetra::sim
